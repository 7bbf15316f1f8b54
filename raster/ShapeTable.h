// Every shape code described once: who draws it, whether it carries a trail, the family
// whose coverage and pixel box it shares, and how far it reaches.
#pragma once
#include <array>
#include <cstdint>
#include "params/RenderSettings.h"

constexpr float ARROW_HEAD_WIDTH = 2.5f;  // of the half line width

// How far from its skeleton a shape covers anything, blur included, in its record's lengths:
// sizes x size + halfWidths x half line width (never below 0) + blurWidths x blur width +
// cocRadii x circle of confusion. The skeleton is the centre of a flat shape (measured in its own
// frame, before the turn and the tilt), the segment of a stroke, the trail (and head) of a curve,
// the corners of a sprite. The circle and the square end half a blur width past their outline;
// the triangle's corners twice that, since its pushed-out edges meet at 60 degrees; the soft
// circle has no ramp, depth of field enlarges it; a sprite is sampled over its circle of
// confusion.
struct ShapeReach {
    float sizes = 0.0f;
    float halfWidths = 0.0f;
    float blurWidths = 0.0f;
    float cocRadii = 0.0f;
};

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
    ShapeFamily family = ShapeFamily::NONE;
    ShapeReach reach;
};

constexpr std::array<ShapeRow, 9> SHAPE_TABLE = {{
    // code                card   trail  family                 sizes, halfWidths, blurWidths, cocRadii
    {SHAPE_CIRCLE,         true,  false, ShapeFamily::DISC,     {1.0f, 0.0f, 0.5f, 0.0f}},
    {SHAPE_SOFT_CIRCLE,    true,  false, ShapeFamily::DISC,     {1.0f, 0.0f, 0.0f, 1.0f}},
    {SHAPE_TRIANGLE,       true,  false, ShapeFamily::POLYGON,  {1.0f, 0.0f, 1.0f, 0.0f}},
    {SHAPE_SQUARE,         true,  false, ShapeFamily::POLYGON,  {1.0f, 0.0f, 0.5f, 0.0f}},
    {SHAPE_LINE,           true,  false, ShapeFamily::STROKE,   {0.0f, 1.0f, 0.5f, 0.0f}},
    {SHAPE_CURVE_LINE,     false, true,  ShapeFamily::CURVE,    {0.0f, 1.0f, 0.5f, 0.0f}},
    {SHAPE_ARROW,          true,  false, ShapeFamily::STROKE,   {0.0f, ARROW_HEAD_WIDTH, 0.5f, 0.0f}},
    {SHAPE_CURVED_ARROW,   false, true,  ShapeFamily::CURVE,    {0.0f, ARROW_HEAD_WIDTH, 0.5f, 0.0f}},
    {SHAPE_LAYER,          false, false, ShapeFamily::SPRITE,   {0.0f, 0.0f, 0.0f, 1.0f}},
}};

// The row of a shape code; a code outside the table has the empty row, which no predicate
// below holds for except that the card may try it (and draws nothing), and which reaches nowhere.
constexpr ShapeRow ShapeOf(int32_t code)
{
    for (const ShapeRow& row : SHAPE_TABLE)
        if (row.code == code) return row;
    return ShapeRow{code, true, false, ShapeFamily::NONE, {}};
}

constexpr bool IsDiscShape(int32_t code) { return ShapeOf(code).family == ShapeFamily::DISC; }
constexpr bool IsFlatShape(int32_t code)
{
    return ShapeOf(code).family == ShapeFamily::DISC || ShapeOf(code).family == ShapeFamily::POLYGON;
}
constexpr bool IsStrokeShape(int32_t code) { return ShapeOf(code).family == ShapeFamily::STROKE; }
constexpr bool HasTrail(int32_t code) { return ShapeOf(code).trail; }
constexpr bool ProcessorOnlyShape(int32_t code) { return !ShapeOf(code).card; }
