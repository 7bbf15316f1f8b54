// One particle in screen space, ready to draw, and its fixed-size copy for the graphics card.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "params/Points.h"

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
// The kernel's structured buffer reads these twelve floats tightly packed.
static_assert(sizeof(Particle) == 48);
static_assert(offsetof(Particle, lineWidth) == 12 && offsetof(Particle, r) == 16 && offsetof(Particle, alpha) == 28 &&
              offsetof(Particle, rotX) == 32 && offsetof(Particle, cocRadius) == 44);
