// One particle in screen space, ready to draw, and its fixed-size copy for the graphics card.
#pragma once
#include <cstdint>
#include <vector>

struct Point2 {
    float x, y;
};

struct DrawParticle {
    float sx, sy;  // centre in output pixels
    float depth;   // larger is farther
    float size;
    float alpha;
    float r, g, b;  // straight colour
    float lineWidth;
    float rotX, rotY, rotZ;  // degrees as seen on screen
    float birthTime;
    float frameRandom;
    int32_t spriteIndex;  // frame of the "Layer" shape, -1 for none
    std::vector<Point2> trail;  // curve shapes only; the head first
    float cocRadius;  // circle of confusion radius in output pixels
};

struct Particle {
    float sx, sy, size, lineWidth;
    float r, g, b, alpha;
    float rotX, rotY, rotZ, cocRadius;
};
static_assert(sizeof(Particle) == 48);
