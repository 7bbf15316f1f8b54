// Degree and radian factors of the shapes, the projection and the orientation.
#pragma once

constexpr float ANGLE_TO_RADIANS = 0.017453292f;  // PI_F / 180 in single precision
constexpr float ANGLE_TO_DEGREES = 57.29578f;
