// The angle factors. RenderSettings holds every angle in degrees, as the parameters show them,
// except "Evolution", which it holds in radians; degrees turn into radians only where
// trigonometry needs them, with one of two single-precision factors that differ in the last bit.
#pragma once

// Degrees to radians in the shapes, the projection and the orientation.
constexpr float SHAPE_DEGREES_TO_RADIANS = 0.017453292f;  // PI_F / 180 in single precision
// Degrees to radians in the plane placement and the swirl.
constexpr float PLACEMENT_DEGREES_TO_RADIANS = 0.017453294f;
// Radians back to degrees, for the orientation the projection hands the rasterizers.
constexpr float RADIANS_TO_DEGREES = 57.29578f;
