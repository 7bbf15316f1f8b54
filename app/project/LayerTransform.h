// A layer's transform as expressions read it: position, scale in percent and three angles in
// degrees, each animated and each with an optional expression of its own.
#pragma once
#include <cstddef>
#include <vector>
#include "app/project/Animated.h"
#include "app/project/ExpressionEntry.h"

namespace hostapp {

enum TransformProperty {
    TRANSFORM_POSITION,
    TRANSFORM_SCALE,
    TRANSFORM_X_ROTATION,
    TRANSFORM_Y_ROTATION,
    TRANSFORM_Z_ROTATION,
    TRANSFORM_PROPERTY_COUNT
};

struct TransformPropertyInfo {
    const char* name;  // in projects and in expressions: layer.transform.position
    size_t dimension;  // 3 for [x, y, z]; 0 for a single number
};
extern const TransformPropertyInfo TRANSFORM_PROPERTIES[TRANSFORM_PROPERTY_COUNT];

struct TransformChannel {
    Animated<std::vector<double>> own;  // one number for an angle, three for a vector
    ExpressionText expression;
};

struct LayerTransform {
    TransformChannel channels[TRANSFORM_PROPERTY_COUNT];
};

}  // namespace hostapp
