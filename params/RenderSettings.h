// One frame's parameter values in render units, copied once at the start of a
// render; every later step reads this record instead of the host's parameters.
#pragma once
#include <cstdint>
#include "params/Records.h"

enum ShapeCode : int32_t {
    SHAPE_CIRCLE = 2,
    SHAPE_SOFT_CIRCLE = 3,
    SHAPE_TRIANGLE = 4,
    SHAPE_SQUARE = 5,
    SHAPE_LINE = 6,
    SHAPE_CURVE_LINE = 7,
    SHAPE_ARROW = 8,
    SHAPE_CURVED_ARROW = 9,
    SHAPE_LAYER = 10,
};

enum BlendCode : int32_t {
    BLEND_NORMAL = 1,
    BLEND_ADD = 2,
    BLEND_SCREEN = 3,
    BLEND_MULTIPLY = 4,
    BLEND_OVERLAY = 5,
    BLEND_SOFT_LIGHT = 6,
    BLEND_HARD_LIGHT = 7,
    BLEND_COLOR_BURN = 8,
};

enum TimeTypeCode : int32_t {
    TIME_CURRENT = 1,
    TIME_BIRTH_ONCE = 3,
    TIME_BIRTH_LOOP = 4,
    TIME_BIRTH_STRETCH = 5,
    TIME_RANDOM_STILL = 6,
    TIME_RANDOM_ONCE = 7,
    TIME_RANDOM_LOOP = 8,
};

enum TurbulenceCode : int32_t {
    TURBULENCE_CURL = 1,
    TURBULENCE_FBM = 2,
    TURBULENCE_RIDGED = 3,
};

enum ColorModeCode : int32_t {
    COLOR_SOLID = 1,
    COLOR_FROM_EMITTER = 2,
    COLOR_OVER_LIFE = 3,
    COLOR_RANDOM_FROM_OVER_LIFE = 4,
};

// Channel selectors, numbered as the "Stagger By" choices.
enum ChannelCode : int32_t {
    CHANNEL_BRIGHTNESS = 1,
    CHANNEL_SATURATION = 2,
    CHANNEL_RED = 3,
    CHANNEL_GREEN = 4,
    CHANNEL_BLUE = 5,
    CHANNEL_ALPHA = 6,
};

// Angles in the record are degrees, as the parameters show them; "Evolution" alone is held in
// radians, the unit the noise field turns by. The names say which (params/Angles.h converts).
typedef float Degrees;
typedef float Radians;

// Where the plane of layer A or B sits in 3D, as its nine parameters give it.
struct PlaneSettings {
    float position[3];  // full-resolution pixels
    Degrees rotation[3];
    float scale[2];     // factors (1 = 100 %)
    float thickness;    // full-resolution pixels
};

struct RenderSettings {
    float transform;
    bool showSolid;
    float fade;
    float scatter;
    Degrees swirl;
    float stagger;
    int32_t staggerBy;
    int32_t staggerFrom;
    float variationA;
    int32_t variationABy;
    float variationB;
    int32_t variationBBy;
    int32_t density;
    int32_t seed;
    PlaneSettings planeA;  // "A Position X" to "A Thickness"
    PlaneSettings planeB;  // "B Position X" to "B Thickness"
    Degrees viewAngle;
    int32_t turbulenceType;
    float turbulenceAmount;
    float turbulenceScale;
    Radians evolution;
    float turbulenceSpeed;
    float zDepth;
    int32_t turbulenceSeed;
    float size;
    float sizeVariation;
    int32_t shape;  // ShapeCode
    float lineWidth;
    float lineWidthVariation;
    bool roundCap;
    int32_t timeType;  // TimeTypeCode
    int32_t colorMode;
    GradientRecord gradient;
    float hueVariation;
    float opacity;
    float opacityVariation;
    Degrees rotation[3];
    Degrees rotationVariation[3];
    Degrees spin[3];  // over the whole life
    bool autoOrient;
    bool faceCamera;
    CurveRecord opacityOverLife;
    CurveRecord scaleOverLife;
    int32_t transferMode;  // BlendCode
    bool depthOfField;
    float timeSeconds;
    float framesPerSecond;
    int32_t outputWidth, outputHeight;
    int32_t fullWidth, fullHeight;
    float downsampleX, downsampleY;
};

// A downsample factor as the render uses it: 1 when the host's value is not greater than 0.001.
inline float UsableDownsample(float factor) { return factor > 0.001f ? factor : 1.0f; }
