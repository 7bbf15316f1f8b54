// Path: straight line, then scatter, swirl and turbulence weighted by sin(pi t).
#include "particles/ParticlePath.h"
#include <algorithm>
#include <cmath>
#include "particles/Hash.h"
#include "particles/Noise.h"
#include "particles/RandomDirection.h"

namespace {

// Bends a particle's straight path and lays a trail back along it. MakeParticleContext gathers the
// values that stay fixed for the frame, PathPosition evaluates the path from them at a given t,
// and BuildTrail calls PathPosition at falling t. The order of the bends matters: scatter or pull
// to the centre, then swirl, then turbulence.
constexpr float PI = 3.14159265f;
// Added to the random amount so that a particle drawing 0 still scatters.
constexpr float SCATTER_FLOOR = 0.4f;
constexpr int TRAIL_MAX_STEPS = 64;
constexpr float TRAIL_STEPS_PER_TRANSFORM = 24.0f;
constexpr float TRAIL_MIN_STEP = 0.0008f;

float Length(const Point3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

}  // namespace

ParticleContext MakeParticleContext(const Point3& start, const Point3& end, uint32_t particleHash,
                                    const FrameValues& frame, const RenderSettings& settings)
{
    ParticleContext c{};
    c.start = start;
    c.end = end;
    // Without swirl the end stays exactly where it is: turning by 0 about the centre would round it.
    c.endTurnedX = end.x;
    c.endTurnedY = end.y;
    if (frame.swirl != 0.0f) {
        const float dx = end.x - frame.centreX;
        const float dy = end.y - frame.centreY;
        // PathPosition turns by the full swirl at t = 1, which cancels this backward turn. With
        // the centre at 0 and a quarter-turn swirl, end (10, 0) is stored as (0, -10) and comes
        // back to (10, 0).
        const float cosBack = std::cos(-frame.swirl), sinBack = std::sin(-frame.swirl);
        c.endTurnedX = cosBack * dx - sinBack * dy + frame.centreX;
        c.endTurnedY = sinBack * dx + cosBack * dy + frame.centreY;
    }
    c.scatterAmount = ParticleRandom(particleHash, SALT_SCATTER_AMOUNT);
    c.scatterDir = RandomDirection(particleHash, SALT_SCATTER_AZIMUTH, SALT_SCATTER_POLAR);
    c.cx = frame.centreX;
    c.cy = frame.centreY;
    c.maxDim = frame.maxDim;
    c.swirl = frame.swirl;
    c.scatter = settings.scatter;
    // The field is sampled once per particle, so only its weight changes along the path.
    c.turbulent = settings.turbulenceAmount > 0.001f;
    if (c.turbulent)
        c.turbulence = TurbulenceOffset((start.x + end.x) / 2.0f, (start.y + end.y) / 2.0f, settings.timeSeconds,
                                        settings);
    return c;
}

Point3 PathPosition(const ParticleContext& c, float t)
{
    float x = c.start.x + (c.endTurnedX - c.start.x) * t;
    float y = c.start.y + (c.endTurnedY - c.start.y) * t;
    float z = c.start.z + (c.end.z - c.start.z) * t;
    // Zero at the start, 1 halfway and zero again at the end up to rounding, so scatter and
    // turbulence leave both ends in place.
    const float k = std::sin(PI * t);

    if (c.scatter > 0.0f) {
        // A random of 0.6, scatter 0.5 and maxDim 1000 push the point 500 pixels out at t = 0.5.
        const float d = (c.scatterAmount + SCATTER_FLOOR) * k * c.scatter * c.maxDim;
        x += d * c.scatterDir.x;
        y += d * c.scatterDir.y;
        z += d * c.scatterDir.z;
    } else if (c.scatter < 0.0f) {
        // The cap stops the pull at the centre: at -1 or below, the halfway point lands on it with
        // z = 0, and a larger factor would overshoot.
        const float a = std::min(-c.scatter, 1.0f) * k;
        x = x + (c.cx - x) * a;
        y = y + (c.cy - y) * a;
        z = z * (1.0f - a);
    }

    if (c.swirl != 0.0f) {
        const float angle = c.swirl * t;
        const float dx = x - c.cx, dy = y - c.cy;
        const float cosA = std::cos(angle), sinA = std::sin(angle);
        x = cosA * dx - sinA * dy + c.cx;
        y = sinA * dx + cosA * dy + c.cy;
    }

    if (c.turbulent) {
        // Added after the swirl, so the offset itself is not rotated.
        x += c.turbulence.x * k;
        y += c.turbulence.y * k;
        z += c.turbulence.z * k;
    }
    return Point3{x, y, z};
}

void BuildTrail(const ParticleContext& context, const Point3& position, const Point3& direction, float size,
                float transform, TrailPoints& trail)
{
    const float fullLength = std::max(4.0f * size, 1.0f);
    float remaining = fullLength;
    // About 24 steps reach t = 0, within the 64 allowed. Below a transform of 0.0192 the minimum
    // step takes over and fewer are needed.
    const float step = std::max(transform > 0.0001f ? transform / TRAIL_STEPS_PER_TRANSFORM : 0.0f, TRAIL_MIN_STEP);
    trail.clear();
    trail.push_back(position);
    Point3 prev = position;
    // The walk follows the frame's transform, not the particle's own (staggered) progress.
    float t = transform;
    for (int i = 0; i < TRAIL_MAX_STEPS && remaining > 0.0f && t > 0.0001f; ++i) {
        t = std::max(t - step, 0.0f);
        const Point3 q = PathPosition(context, t);
        const Point3 d{q.x - prev.x, q.y - prev.y, q.z - prev.z};
        const float len = Length(d);
        // The segment that would overrun is cut to fit: with 10 pixels left and a length of 25, f
        // = 0.4. The second test keeps a tiny length out of the division.
        if (len > remaining && len >= 0.0001f) {
            const float f = remaining / len;
            trail.push_back(Point3{prev.x + d.x * f, prev.y + d.y * f, prev.z + d.z * f});
            remaining = 0.0f;
        } else {
            trail.push_back(q);
            remaining -= len;
            prev = q;
        }
        if (t <= 0.0f) break;
    }
    // A transform near 0 skips the walk and leaves one point, so a straight tail is added against
    // the direction of motion, or towards negative x when there is none.
    if (trail.size() >= 2) return;
    const float dirLength = Length(direction);
    if (dirLength > 0.0001f) {
        const float f = fullLength / dirLength;
        trail.push_back(Point3{position.x - direction.x * f, position.y - direction.y * f, position.z - direction.z * f});
    } else {
        trail.push_back(Point3{position.x - fullLength, position.y, position.z});
    }
}
