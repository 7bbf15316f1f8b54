#include "render/Projection.h"
#include <cmath>
#include "params/Angles.h"
#include "params/ParallelFor.h"
#include "params/ScreenPoint.h"
#include "params/Workers.h"

namespace {

constexpr float VISIBLE_MIN_SIZE = 0.1f;
constexpr float VISIBLE_MIN_ALPHA = 0.001f;
constexpr float ORIENT_MIN_LENGTH_SQ = 0.0001f;
constexpr float ORIENT_FACING_LIMIT = 0.9999f;  // beyond this rotY is at +-90 degrees
constexpr size_t RUNS_PER_WORKER = 4;            // runs of particles handed out as workers come free

// The particle's rotation expressed in the camera's frame, in degrees.
void OrientInCamera(const Viewer& v, const ParticleState& p, DrawParticle* q)
{
    const float sX = std::sin(p.rotX * SHAPE_DEGREES_TO_RADIANS), cX = std::cos(p.rotX * SHAPE_DEGREES_TO_RADIANS);
    const float sY = std::sin(p.rotY * SHAPE_DEGREES_TO_RADIANS), cY = std::cos(p.rotY * SHAPE_DEGREES_TO_RADIANS);
    const float sZ = std::sin(p.rotZ * SHAPE_DEGREES_TO_RADIANS), cZ = std::cos(p.rotZ * SHAPE_DEGREES_TO_RADIANS);
    const float P[3][3] = {
        {cZ * cY, cZ * sY * sX - sZ * cX, cZ * sY * cX + sZ * sX},
        {sZ * cY, sZ * sY * sX + cZ * cX, sZ * sY * cX - cZ * sX},
        {-sY, cY * sX, cY * cX},
    };
    float N[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) N[i][j] = v.view[0][i] * P[j][0] + v.view[1][i] * P[j][1] + v.view[2][i] * P[j][2];
    const float minusN02 = -N[0][2];
    q->rotY = std::asin(minusN02 < -1.0f ? -1.0f : (minusN02 > 1.0f ? 1.0f : minusN02));
    if (std::fabs(N[0][2]) < ORIENT_FACING_LIMIT) {
        q->rotZ = std::atan2(N[0][1], N[0][0]);
        q->rotX = std::atan2(N[1][2], N[2][2]);
    } else {
        q->rotZ = 0.0f;
        q->rotX = std::atan2(-N[2][1], N[1][1]);
    }
    q->rotX *= RADIANS_TO_DEGREES;
    q->rotY *= RADIANS_TO_DEGREES;
    q->rotZ *= RADIANS_TO_DEGREES;
}

void Orient(const Viewer& v, const RenderSettings& settings, const ParticleState& p, DrawParticle* q)
{
    q->rotX = p.rotX;
    q->rotY = p.rotY;
    q->rotZ = p.rotZ;
    if (!v.camera->hasCamera) return;
    if (settings.faceCamera) {
        q->rotX = 0.0f;
        q->rotY = 0.0f;
    } else {
        OrientInCamera(v, p, q);
    }
}

float CircleOfConfusion(const CameraView& c, const RenderSettings& settings, float Z)
{
    if (!c.hasCamera || !settings.depthOfField || !c.dofActive || !(c.focusDistance > 1.0f) || !(c.aperture > 0.0f) ||
        !(c.zoom > 0.0f))
        return 0.0f;
    return (std::fabs(Z - c.focusDistance) * c.aperture * c.zoom / (c.focusDistance * Z)) * 0.5f;
}

// Turns rotZ along the motion on screen when the motion is long enough to have a direction.
void AutoOrient(const Viewer& v, const ParticleState& p, DrawParticle* q)
{
    float vx = p.dirX, vy = p.dirY;
    if (v.camera->hasCamera) {
        const double(&m)[4][4] = v.camera->viewMatrix;
        vx = (float)(p.dirX * m[0][0] + p.dirY * m[1][0] + p.dirZ * m[2][0]);
        vy = (float)(p.dirX * m[0][1] + p.dirY * m[1][1] + p.dirZ * m[2][1]);
    }
    if (vx * vx + vy * vy > ORIENT_MIN_LENGTH_SQ) q->rotZ = std::atan2(vy, vx) * RADIANS_TO_DEGREES;
}

// Where the particle lands on screen; false when it is dropped.
bool Placed(const Viewer& v, const ParticleState& p, ScreenPoint* at)
{
    if (v.camera->hasCamera) {
        const Point3 c = ToCamera(*v.camera, p.x, p.y, p.z);
        if (c.z < PROJECTION_MIN_DEPTH) return false;
        *at = CameraPoint(v, c);
    } else {
        *at = OwnPoint(v, p.x, p.y, p.z);
    }
    const float size = at->scale * p.size;
    return size > VISIBLE_MIN_SIZE && p.opacity > VISIBLE_MIN_ALPHA;
}

// False when the particle is dropped; then *q is left as it was.
bool ProjectParticle(const Viewer& v, const RenderSettings& settings, const ParticleState& p, DrawParticle* q)
{
    ScreenPoint at;
    if (!Placed(v, p, &at)) return false;
    q->size = at.scale * p.size;
    q->alpha = p.opacity;
    q->sx = at.sx;
    q->sy = at.sy;
    q->depth = at.depth;
    q->lineWidth = at.scale * p.lineWidth;
    q->r = p.red;
    q->g = p.green;
    q->b = p.blue;
    q->birthTime = p.birthTime;
    q->frameRandom = p.frameRandom;
    q->spriteIndex = -1;
    Orient(v, settings, p, q);
    q->cocRadius = CircleOfConfusion(*v.camera, settings, at.depth);
    q->trail.reserve(p.trail.size());
    for (const Point3& t : p.trail) {
        const ScreenPoint s = ClampedPoint(v, t.x, t.y, t.z);
        q->trail.push_back(Point2{s.sx, s.sy});
    }
    if (settings.autoOrient) AutoOrient(v, p, q);
    return true;
}

}  // namespace

std::vector<DrawParticle> ProjectVisible(const std::vector<ParticleState>& particles, const CameraView& camera,
                                         const RenderSettings& settings)
{
    const Viewer v = MakeViewer(camera, settings);
    const size_t n = particles.size();
    const int workers = WorkersFor((int64_t)n, GRAIN_PROJECTED_PARTICLES);
    std::vector<DrawParticle> drawables;
    if (workers <= 1) {
        drawables.reserve(n);
        for (const ParticleState& p : particles) {
            drawables.emplace_back();
            if (!ProjectParticle(v, settings, p, &drawables.back())) drawables.pop_back();
        }
        return drawables;
    }
    // Each run of particles first counts its visible ones, which gives every run the place of its
    // first record in the list; then the runs project their visible particles straight into
    // their places. The list keeps particle order whatever the number of runs, and no record is
    // written twice or moved.
    const size_t runs = (size_t)workers * RUNS_PER_WORKER;
    std::vector<size_t> start(runs + 1, 0);
    ParallelFor((int64_t)runs, workers, 1, [&](int64_t r) {
        size_t visible = 0;
        ScreenPoint at;
        for (size_t i = n * (size_t)r / runs; i < n * ((size_t)r + 1) / runs; ++i)
            visible += Placed(v, particles[i], &at);
        start[(size_t)r + 1] = visible;
    });
    for (size_t r = 0; r < runs; ++r) start[r + 1] += start[r];
    drawables.resize(start[runs]);
    ParallelFor((int64_t)runs, workers, 1, [&](int64_t r) {
        DrawParticle* next = drawables.data() + start[(size_t)r];
        for (size_t i = n * (size_t)r / runs; i < n * ((size_t)r + 1) / runs; ++i)
            next += ProjectParticle(v, settings, particles[i], next);
    });
    return drawables;
}

void RescaleToOutput(std::vector<DrawParticle>& drawables, float dsx, float dsy)
{
    dsx = UsableDownsample(dsx);
    dsy = UsableDownsample(dsy);
    if (!(dsx < 0.999f || dsy < 0.999f)) return;
    const float lengths = std::fmin(dsx, dsy);
    for (DrawParticle& q : drawables) {
        q.sx *= dsx;
        q.sy *= dsy;
        q.size *= lengths;
        q.lineWidth *= lengths;
        q.cocRadius *= lengths;
        for (Point2& t : q.trail) {
            t.x *= dsx;
            t.y *= dsy;
        }
    }
}
