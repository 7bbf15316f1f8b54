// The particles of one frame on the graphics card: one thread per output pixel blends, in
// drawing order, the particles listed for its 32 x 32 tile into transparent black.
// The coverage and blending are the processor rasterizer's, formula for formula
// (raster/Coverage.h, raster/Blend.h, raster/ShapeDistance.h), in single precision.

struct Particle
{
    float sx, sy, size, lineWidth;
    float r, g, b, alpha;
    float rotX, rotY, rotZ, cocRadius;
};

cbuffer RenderParamsCB : register(b0)
{
    int g_width;
    int g_height;
    int g_numParticles;
    int g_partShape;
    int g_blendMode;
    int g_roundCap;
    int g_tilesX;
    int g_tilesY;
    int g_tileSize;
    int g_useTiles;
};

StructuredBuffer<Particle> particles : register(t0);
StructuredBuffer<int> tileOffsets : register(t1);
StructuredBuffer<int> tileIndices : register(t2);
RWStructuredBuffer<float4> outputBuffer : register(u0);  // alpha, red, green, blue

static const int SHAPE_CIRCLE = 2;
static const int SHAPE_SOFT_CIRCLE = 3;
static const int SHAPE_TRIANGLE = 4;
static const int SHAPE_SQUARE = 5;
static const int SHAPE_LINE = 6;
static const int SHAPE_ARROW = 8;

static const int BLEND_NORMAL = 1;
static const int BLEND_ADD = 2;
static const int BLEND_SCREEN = 3;
static const int BLEND_MULTIPLY = 4;
static const int BLEND_OVERLAY = 5;
static const int BLEND_SOFT_LIGHT = 6;
static const int BLEND_HARD_LIGHT = 7;
static const int BLEND_COLOR_BURN = 8;

static const float PI_F = 3.14159265358979323846;
static const float ANGLE_TO_RADIANS = PI_F / 180.0;  // 0.017453292
static const float COVERAGE_MIN = 0.001;
static const float SHAPE_EDGE_ON = 0.05;
static const float SHAPE_EPSILON = 1e-12;
static const float SHAPE_OUTSIDE = 1e9;
static const float ARROW_HEAD_LENGTH = 0.35;
static const float ARROW_HEAD_WIDTH = 2.5;
// The largest |cos| + |sin| of any angle (the square root of 2), rounded up.
static const float TURN_GROWTH_MAX = 1.4143;
// Pixels a bound adds to a shape's reach, against rounding.
static const float REACH_ROUNDING = 1.0;

float blendChannel(float s, float d, int mode)
{
    if (mode == BLEND_ADD) return d + s;
    if (mode == BLEND_SCREEN) return 1.0 - (1.0 - s) * (1.0 - d);
    if (mode == BLEND_MULTIPLY) return s * d;
    if (mode == BLEND_OVERLAY) return d < 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    if (mode == BLEND_SOFT_LIGHT)
        return s < 0.5 ? d - (1.0 - 2.0 * s) * d * (1.0 - d) : d + (2.0 * s - 1.0) * (sqrt(d) - d);
    if (mode == BLEND_HARD_LIGHT) return s < 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    if (mode == BLEND_COLOR_BURN) return s < 0.001 ? 0.0 : max(0.0, 1.0 - (1.0 - d) / s);
    return s;
}

// The mode's result mixed into the source in proportion to the destination's alpha.
float mixedSource(float s, float d, float dstA, int mode)
{
    if (mode == BLEND_NORMAL) return s;
    return s + dstA * (blendChannel(s, d, mode) - s);
}

void blendPixel(float srcR, float srcG, float srcB, float srcA, inout float dstR, inout float dstG,
                inout float dstB, inout float dstA, int mode)
{
    if (srcA < 0.001) return;
    float keep = 1.0 - srcA;
    float outA = srcA + dstA * keep;
    if (outA > 0.001)
    {
        float mixedR = mixedSource(srcR, dstR, dstA, mode);
        float mixedG = mixedSource(srcG, dstG, dstA, mode);
        float mixedB = mixedSource(srcB, dstB, dstA, mode);
        dstR = (mixedR * srcA + dstR * dstA * keep) / outA;
        dstG = (mixedG * srcA + dstG * dstA * keep) / outA;
        dstB = (mixedB * srcA + dstB * dstA * keep) / outA;
    }
    dstA = outA;
}

float safeLength(float2 v) { return sqrt(v.x * v.x + v.y * v.y + SHAPE_EPSILON); }

float sdSegment(float2 p, float2 a, float2 b)
{
    float2 ab = b - a;
    float2 ap = p - a;
    float t = (ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y + SHAPE_EPSILON);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    float2 pq = p - float2(a.x + t * ab.x, a.y + t * ab.y);
    return sqrt(pq.x * pq.x + pq.y * pq.y);
}

float sdSegmentSquare(float2 p, float2 a, float2 b)
{
    float2 ab = b - a;
    float2 ap = p - a;
    float len = safeLength(ab);
    float along = (ap.x * ab.x + ap.y * ab.y) / len;
    float perp = abs(ap.x * (-ab.y) + ap.y * ab.x) / len;
    if (along < 0.0 || along > len) return SHAPE_OUTSIDE;
    return perp;
}

float sdArrow(float2 p, float2 a, float2 b, float shaftHalfW, float headLen, float headHalfW)
{
    float2 ab = b - a;
    float2 ap = p - a;
    float len = safeLength(ab);
    float2 u = float2(ab.x / len, ab.y / len);
    float2 n = float2(-u.y, u.x);
    float along = ap.x * u.x + ap.y * u.y;
    float perp = abs(ap.x * n.x + ap.y * n.y);
    float shaftEnd = len - headLen;
    if (along >= 0.0 && along <= shaftEnd) return perp - shaftHalfW;
    if (along > shaftEnd && along <= len)
    {
        float t = (along - shaftEnd) / headLen;
        return perp - headHalfW * (1.0 - t);
    }
    return SHAPE_OUTSIDE;
}

float blurWidth(Particle q) { return max(1.0, 2.0 * q.cocRadius); }

float ramp(float inside, float blurW) { return saturate(inside / blurW + 0.5); }

// Half the segment of "Line" and "Arrow", along rotZ.
float2 strokeHalf(Particle q)
{
    float rad = q.rotZ * ANGLE_TO_RADIANS;
    return float2(cos(rad) * q.size * 0.5, sin(rad) * q.size * 0.5);
}

// How far from its skeleton (a flat shape's centre in its own frame, a stroke's segment) a shape
// covers anything, blur included: the reach column of the processor's shape table. The circle and
// the square end half a blur width past their outline, the triangle's corners twice that; the
// soft circle reaches its size plus the circle of confusion, a stroke half a blur width past its
// half width (the arrow's head's).
float shapeReach(Particle q, int shape)
{
    float halfLW = q.lineWidth * 0.5;
    float blurW = blurWidth(q);
    if (shape == SHAPE_SOFT_CIRCLE) return q.size + q.cocRadius;
    if (shape == SHAPE_TRIANGLE) return q.size + blurW;
    if (shape == SHAPE_LINE) return max(0.0, halfLW) + 0.5 * blurW;
    if (shape == SHAPE_ARROW) return max(0.0, halfLW * ARROW_HEAD_WIDTH) + 0.5 * blurW;
    return q.size + 0.5 * blurW;
}

float computeCoverage(float2 p, Particle q, int shape, bool roundCap)
{
    float halfLW = q.lineWidth * 0.5;
    float blurW = blurWidth(q);
    float r = q.size;
    float2 centre = float2(q.sx, q.sy);
    if (shape == SHAPE_LINE || shape == SHAPE_ARROW)
    {
        float2 e = strokeHalf(q);
        float2 a = centre - e;
        float2 b = centre + e;
        if (shape == SHAPE_ARROW)
            return ramp(-sdArrow(p, a, b, halfLW, r * ARROW_HEAD_LENGTH, halfLW * ARROW_HEAD_WIDTH), blurW);
        float d = roundCap ? sdSegment(p, a, b) : sdSegmentSquare(p, a, b);
        return ramp(halfLW - d, blurW);
    }
    if (shape < SHAPE_CIRCLE || shape > SHAPE_SQUARE) return 0.0;
    float cx = cos(q.rotX * ANGLE_TO_RADIANS);
    float cy = cos(q.rotY * ANGLE_TO_RADIANS);
    float rad = q.rotZ * ANGLE_TO_RADIANS;
    float cz = cos(rad);
    float sz = sin(rad);
    if (abs(cx) < SHAPE_EDGE_ON || abs(cy) < SHAPE_EDGE_ON) return 0.0;
    float dx = p.x - q.sx;
    float dy = p.y - q.sy;
    float lx = (dx * cz + dy * sz) / cy;
    float ly = (-dx * sz + dy * cz) / cx;
    if (shape == SHAPE_CIRCLE) return ramp(r - sqrt(lx * lx + ly * ly), blurW);
    if (shape == SHAPE_SOFT_CIRCLE)
    {
        float dist = sqrt(lx * lx + ly * ly);
        float R = r + q.cocRadius;
        return dist <= R ? 1.0 - dist / R : 0.0;
    }
    if (shape == SHAPE_TRIANGLE)
    {
        float tx = lx / r;
        float ty = ly / r;
        float bottom = ty + 0.5;
        float left = 0.866 * tx - 0.5 * ty + 0.5;
        float right = -0.866 * tx - 0.5 * ty + 0.5;
        float m = min(bottom, min(left, right));
        return ramp(m * r, blurW);
    }
    return ramp(min(r - abs(lx), r - abs(ly)), blurW);
}

// A cheap test that holds every pixel of non-zero coverage. Whatever the rotation, a pixel
// beyond the unturned reach is rejected before any sine or cosine is taken.
bool inBounds(float2 p, Particle q, int shape)
{
    float dx = abs(p.x - q.sx);
    float dy = abs(p.y - q.sy);
    if (shape == SHAPE_LINE || shape == SHAPE_ARROW)
    {
        float margin = shapeReach(q, shape) + REACH_ROUNDING;
        if (dx > q.size * 0.5 + margin || dy > q.size * 0.5 + margin) return false;
        float2 e = strokeHalf(q);
        float ext = max(abs(e.x), abs(e.y)) + margin;
        return dx <= ext && dy <= ext;
    }
    float reach = shapeReach(q, shape);
    float most = reach * TURN_GROWTH_MAX + REACH_ROUNDING;
    if (dx > most || dy > most) return false;
    float cx = cos(q.rotX * ANGLE_TO_RADIANS);
    float cy = cos(q.rotY * ANGLE_TO_RADIANS);
    float rad = q.rotZ * ANGLE_TO_RADIANS;
    float cz = cos(rad);
    float sz = sin(rad);
    float extX = reach * (abs(cy * cz) + abs(cx * sz)) + REACH_ROUNDING;
    float extY = reach * (abs(cy * sz) + abs(cx * cz)) + REACH_ROUNDING;
    return dx <= extX && dy <= extY;
}

void accumParticle(float2 p, Particle q, int shape, int mode, bool roundCap, inout float dstR, inout float dstG,
                   inout float dstB, inout float dstA)
{
    if (!inBounds(p, q, shape)) return;
    float coverage = computeCoverage(p, q, shape, roundCap);
    if (coverage > COVERAGE_MIN) blendPixel(q.r, q.g, q.b, q.alpha * coverage, dstR, dstG, dstB, dstA, mode);
}

// Blends the particles that reach pixel (x, y), in drawing order, when the frame's shape is
// the given constant, else nothing. CSMain calls it once per shape, so each shape gets a
// loop of its own code alone, and the loops of the other shapes run no iteration: no branch
// surrounds them, which matters to processors that run both sides of every branch.
void drawParticles(int shape, int x, int y, int t, inout float red, inout float green, inout float blue,
                   inout float alpha)
{
    float2 p = float2((float)x, (float)y);
    bool roundCap = g_roundCap != 0;
    int first = 0;
    int last = g_numParticles;
    if (g_useTiles != 0)
    {
        first = tileOffsets[t];
        last = tileOffsets[t + 1];
    }
    if (g_partShape != shape) last = first;
    for (int k = first; k < last; ++k)
    {
        int i = k;
        if (g_useTiles != 0) i = tileIndices[k];
        accumParticle(p, particles[i], shape, g_blendMode, roundCap, red, green, blue, alpha);
    }
}

[numthreads(16, 16, 1)]
void CSMain(uint3 id : SV_DispatchThreadID, uint3 group : SV_GroupID)
{
    int x = (int)id.x;
    int y = (int)id.y;
    if (x >= g_width || y >= g_height) return;
    // Every thread of a 16 x 16 group lies in the same tile, so the tile is taken from the
    // group: the whole group then walks one list, which the driver can see.
    int t = ((int)group.y * 16 / g_tileSize) * g_tilesX + (int)group.x * 16 / g_tileSize;
    float red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
    drawParticles(SHAPE_CIRCLE, x, y, t, red, green, blue, alpha);
    drawParticles(SHAPE_SOFT_CIRCLE, x, y, t, red, green, blue, alpha);
    drawParticles(SHAPE_TRIANGLE, x, y, t, red, green, blue, alpha);
    drawParticles(SHAPE_SQUARE, x, y, t, red, green, blue, alpha);
    drawParticles(SHAPE_LINE, x, y, t, red, green, blue, alpha);
    drawParticles(SHAPE_ARROW, x, y, t, red, green, blue, alpha);
    outputBuffer[y * g_width + x] = float4(alpha, red, green, blue);
}
