// The bent path of one particle from its start to its end point, and the trail behind it.
#pragma once
#include <cstdint>
#include "params/RenderSettings.h"
#include "particles/FrameValues.h"
#include "particles/ParticleState.h"

struct ParticleContext {
    Point3 start, end;
    float endTurnedX, endTurnedY;  // the end turned back about the centre by the whole swirl
    float scatterAmount;
    Point3 scatterDir;             // unit vector
    float cx, cy, maxDim, swirl;   // frame centre, larger side, swirl in radians
    float scatter;                 // "Scatter" as a factor, -1 to 2
    bool turbulent;
    Point3 turbulence;             // the field at the middle of the straight path; fixed for the frame
};

ParticleContext MakeParticleContext(const Point3& start, const Point3& end, uint32_t particleHash,
                                    const FrameValues& frame, const RenderSettings& settings);

// The point at progress t; the start at t = 0 and the end at t = 1 whatever bends the path.
Point3 PathPosition(const ParticleContext& context, float t);

// Walks the path back from the frame's transform for at most 4 x size along the polyline;
// the first point is the particle itself, and there are always at least two.
void BuildTrail(const ParticleContext& context, const Point3& position, const Point3& direction, float size,
                float transform, TrailPoints& trail);
