// One particle of a frame in composition space, as the build leaves it.
#pragma once
#include <vector>
#include "params/Points.h"

typedef std::vector<Point3> TrailPoints;

struct ParticleState {
    float x, y, z;
    float size;
    float opacity;
    float red, green, blue;
    float lineWidth;
    float rotX, rotY, rotZ;  // degrees, not wrapped
    float dirX, dirY, dirZ;  // position now minus a little earlier; not normalised
    float birthTime;         // seconds
    float frameRandom;       // 0 to 1, picks a sprite frame
    TrailPoints trail;       // empty unless the shape is a curve shape
};
