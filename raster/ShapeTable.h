// Every shape code described once: who draws it, whether it carries a trail, and the family
// whose coverage and pixel box it shares.
#pragma once
#include <array>
#include <cstdint>
#include "params/RenderSettings.h"

enum class ShapeFamily : uint8_t {
    NONE,     // not a shape code
    DISC,     // "Circle", "Soft Circle": flat, round
    POLYGON,  // "Triangle", "Square": flat, cornered
    STROKE,   // "Line", "Arrow": a straight segment along the rotation
    CURVE,    // "Curve Line", "Curved Arrow": drawn along the trail
    SPRITE,   // "Layer": a frame of the custom layer
};

struct ShapeRow {
    int32_t code = 0;
    bool card = false;   // the graphics card draws it; otherwise only the processor does
    bool trail = false;  // the particle build gives it trail points
    bool head = false;   // an arrow head, wider than the line, ends it
    ShapeFamily family = ShapeFamily::NONE;
};

constexpr std::array<ShapeRow, 9> SHAPE_TABLE = {{
    {SHAPE_CIRCLE, true, false, false, ShapeFamily::DISC},
    {SHAPE_SOFT_CIRCLE, true, false, false, ShapeFamily::DISC},
    {SHAPE_TRIANGLE, true, false, false, ShapeFamily::POLYGON},
    {SHAPE_SQUARE, true, false, false, ShapeFamily::POLYGON},
    {SHAPE_LINE, true, false, false, ShapeFamily::STROKE},
    {SHAPE_CURVE_LINE, false, true, false, ShapeFamily::CURVE},
    {SHAPE_ARROW, true, false, true, ShapeFamily::STROKE},
    {SHAPE_CURVED_ARROW, false, true, true, ShapeFamily::CURVE},
    {SHAPE_LAYER, false, false, false, ShapeFamily::SPRITE},
}};

// The row of a shape code; a code outside the table has the empty row, which no predicate
// below holds for except that the card may try it (and draws nothing).
constexpr ShapeRow ShapeOf(int32_t code)
{
    for (const ShapeRow& row : SHAPE_TABLE)
        if (row.code == code) return row;
    return ShapeRow{code, true, false, false, ShapeFamily::NONE};
}

constexpr bool IsDiscShape(int32_t code) { return ShapeOf(code).family == ShapeFamily::DISC; }
constexpr bool IsFlatShape(int32_t code)
{
    return ShapeOf(code).family == ShapeFamily::DISC || ShapeOf(code).family == ShapeFamily::POLYGON;
}
constexpr bool IsStrokeShape(int32_t code) { return ShapeOf(code).family == ShapeFamily::STROKE; }
constexpr bool HasTrail(int32_t code) { return ShapeOf(code).trail; }
constexpr bool HasHead(int32_t code) { return ShapeOf(code).head; }
constexpr bool ProcessorOnlyShape(int32_t code) { return !ShapeOf(code).card; }
