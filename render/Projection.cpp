#include "render/Projection.h"
#include <cmath>
#include <cstdint>
#include <memory>
#include "params/Angles.h"
#include "params/ParallelFor.h"
#include "params/ScreenPoint.h"
#include "params/Workers.h"
#include "render/DepthOrder.h"

namespace {

constexpr float VISIBLE_MIN_SIZE = 0.1f;
constexpr float VISIBLE_MIN_ALPHA = 0.001f;
constexpr float ORIENT_MIN_LENGTH_SQ = 0.0001f;
constexpr float ORIENT_FACING_LIMIT = 0.9999f;  // beyond this rotY is at +-90 degrees
constexpr size_t RUNS_PER_WORKER = 4;            // runs of particles handed out as workers come free
constexpr size_t PAGE_BYTES = 4096;
constexpr size_t PREFETCH_AHEAD = 8;             // particles fetched ahead of the one projected
constexpr uint32_t DROPPED = UINT32_MAX;         // the index of a particle that is not drawn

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

void RescaleRecord(DrawParticle& q, float dsx, float dsy, float lengths)
{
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

size_t RunBegin(size_t particles, size_t runs, size_t run) { return particles * run / runs; }

// Where the particles land, found by runs of particles in parallel: every particle's depth with
// its index, or DROPPED; and for every run the place of its first visible particle in the list,
// the last entry being the list's length.
struct Sightings {
    std::unique_ptr<DepthKey[]> placed;
    std::vector<size_t> start;
};

Sightings Sight(const Viewer& v, const std::vector<ParticleState>& particles, size_t runs, int workers)
{
    const size_t n = particles.size();
    Sightings seen{std::unique_ptr<DepthKey[]>(new DepthKey[n]), std::vector<size_t>(runs + 1, 0)};
    ParallelFor((int64_t)runs, workers, 1, [&](int64_t r) {
        size_t visible = 0;
        ScreenPoint at;
        for (size_t i = RunBegin(n, runs, (size_t)r); i < RunBegin(n, runs, (size_t)r + 1); ++i) {
            const bool kept = Placed(v, particles[i], &at);
            seen.placed[i] = DepthKey{at.depth, kept ? (uint32_t)i : DROPPED};
            visible += kept;
        }
        seen.start[(size_t)r + 1] = visible;
    });
    for (size_t r = 0; r < runs; ++r) seen.start[r + 1] += seen.start[r];
    return seen;
}

void PrefetchParticle(const ParticleState& p)
{
    __builtin_prefetch(&p);
    __builtin_prefetch((const char*)&p + sizeof(ParticleState) - 1);
}

// An empty list with room for `count` records, whose pages the workers touch first, so that the
// faults mapping fresh memory are taken in parallel, not one after the other by the thread that
// then sets the records up.
std::vector<DrawParticle> TouchedList(size_t count)
{
    std::vector<DrawParticle> list;
    list.reserve(count);
    volatile char* bytes = reinterpret_cast<char*>(list.data());
    const size_t pages = (count * sizeof(DrawParticle) + PAGE_BYTES - 1) / PAGE_BYTES;
    ParallelFor((int64_t)pages, WorkersFor((int64_t)pages, GRAIN_PAGES), GRAIN_PAGES,
                [&](int64_t p) { bytes[(size_t)p * PAGE_BYTES] = 0; });
    return list;
}

}  // namespace

std::vector<DrawParticle> ProjectVisible(const std::vector<ParticleState>& particles, const CameraView& camera,
                                         const RenderSettings& settings)
{
    // Each run of particles first counts its visible ones, which gives every run the place of its
    // first record in the list; then the runs project their visible particles straight into
    // their places. The list keeps particle order whatever the number of runs, and no record is
    // written twice or moved.
    const Viewer v = MakeViewer(camera, settings);
    const size_t n = particles.size();
    const int workers = WorkersFor((int64_t)n, GRAIN_DRAWABLES);
    if (workers <= 1) {
        std::vector<DrawParticle> drawables;
        drawables.reserve(n);
        for (const ParticleState& p : particles) {
            drawables.emplace_back();
            if (!ProjectParticle(v, settings, p, &drawables.back())) drawables.pop_back();
        }
        return drawables;
    }
    const size_t runs = (size_t)workers * RUNS_PER_WORKER;
    const std::vector<size_t> start = Sight(v, particles, runs, workers).start;
    std::vector<DrawParticle> drawables = TouchedList(start[runs]);
    drawables.resize(start[runs]);
    ParallelFor((int64_t)runs, workers, 1, [&](int64_t r) {
        DrawParticle* next = drawables.data() + start[(size_t)r];
        for (size_t i = RunBegin(n, runs, (size_t)r); i < RunBegin(n, runs, (size_t)r + 1); ++i)
            next += ProjectParticle(v, settings, particles[i], next);
    });
    return drawables;
}

std::vector<DrawParticle> ProjectInDrawingOrder(const std::vector<ParticleState>& particles, const CameraView& camera,
                                                const RenderSettings& settings)
{
    // The visible particles' depths, in particle order, are all the order needs: they are sorted
    // as small keys, and then every particle is projected straight into its place.
    const Viewer v = MakeViewer(camera, settings);
    const size_t n = particles.size();
    const int workers = WorkersFor((int64_t)n, GRAIN_DRAWABLES);
    if (workers <= 1) {  // a short list, made on one thread the plain way, which gives the same
        std::vector<DrawParticle> drawables = ProjectVisible(particles, camera, settings);
        OrderByDepth(drawables);
        return drawables;
    }
    // A std::vector sets its records up one after the other: so the list, sized for every
    // particle, is set up on one thread while the others find where the particles land and sort
    // their keys; it is cut to the visible ones at the end.
    std::vector<DrawParticle> drawables = TouchedList(n);
    std::unique_ptr<DepthKey[]> keys;
    size_t m = 0;
    ParallelFor(2, 2, 1, [&](int64_t part) {
        if (part == 1) {
            drawables.resize(n);
            return;
        }
        const int sorters = workers - 1;
        const size_t runs = (size_t)sorters * RUNS_PER_WORKER;
        const Sightings seen = Sight(v, particles, runs, sorters);
        m = seen.start[runs];
        keys.reset(new DepthKey[m]);  // left unset: every key is written
        ParallelFor((int64_t)runs, sorters, 1, [&](int64_t r) {
            DepthKey* next = keys.get() + seen.start[(size_t)r];
            for (size_t i = RunBegin(n, runs, (size_t)r); i < RunBegin(n, runs, (size_t)r + 1); ++i)
                if (seen.placed[i].from != DROPPED) *next++ = seen.placed[i];
        });
        SortFarToNear(keys.get(), m, sorters);
    });
    // The particles are read in drawing order, scattered: each is fetched a few places ahead.
    ParallelFor((int64_t)m, workers, PARTICLES_PER_PIECE, [&](int64_t j) {
        if ((size_t)j + PREFETCH_AHEAD < m) PrefetchParticle(particles[keys[j + PREFETCH_AHEAD].from]);
        ProjectParticle(v, settings, particles[keys[j].from], &drawables[(size_t)j]);
    });
    drawables.resize(m);  // the records left over are empty: nothing to free
    return drawables;
}

void RescaleToOutput(std::vector<DrawParticle>& drawables, float dsx, float dsy)
{
    dsx = UsableDownsample(dsx);
    dsy = UsableDownsample(dsy);
    if (!(dsx < 0.999f || dsy < 0.999f)) return;
    const float lengths = std::fmin(dsx, dsy);
    const int64_t n = (int64_t)drawables.size();
    ParallelFor(n, WorkersFor(n, GRAIN_PARTICLES), PARTICLES_PER_PIECE,
                [&](int64_t i) { RescaleRecord(drawables[(size_t)i], dsx, dsy, lengths); });
}
