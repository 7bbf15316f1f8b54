// Points of composition space (x, y, z) and of screen space (x, y).
#pragma once

struct Point3 {
    float x, y, z;
};

struct Point2 {
    float x, y;
};
