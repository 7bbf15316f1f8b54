// The particle build: sample the layers, then one independent step per particle index.
#include "particles/BuildParticles.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include "particles/Hash.h"
#include "particles/Motion.h"
#include "particles/PlanePlacement.h"
#include "particles/RandomDirection.h"
#include "particles/WeightTable.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

constexpr int32_t STAGGER_FROM_TARGET = 2;
constexpr int32_t DEAL_BATCH = 256;  // particles dealt their samples together

// Everything the per-particle loop reads; shared read-only by all workers.
struct BuildInputs {
    const RenderSettings& settings;
    const FrameValues& frame;
    const EmitterLists& lists;
    const WeightTable& tableA;
    const WeightTable& tableB;
    const PlanePlacement& placementA;
    const PlanePlacement& placementB;
};

ColorRgb SampleColor(const EmitterSample& s) { return ColorRgb{s.red, s.green, s.blue}; }

// The particle's own progress: "Stagger" delays it by a channel of its sample.
float StaggeredProgress(const BuildInputs& in, const EmitterSample& source)
{
    const FrameValues& f = in.frame;
    if (!f.staggerOn) return f.transform;
    float v = ChannelValue(source.red, source.green, source.blue, source.alpha, in.settings.staggerBy);
    if (in.settings.stagger < 0.0f) v = 1.0f - v;
    const float delay = f.stagger * v;
    if (1.0f - f.stagger >= 0.001f) return std::clamp((f.transform - delay) / (1.0f - f.stagger), 0.0f, 1.0f);
    return f.transform < delay ? 0.0f : 1.0f;
}

// A random point on a sphere around a lone endpoint, radius 0.3 to 1 times the burst base.
Point3 BurstOffset(const FrameValues& f, uint32_t p)
{
    const float radius = (0.3f + 0.7f * ParticleRandom(p, SALT_BURST_RADIUS)) * f.burstBase;
    const Point3 d = RandomDirection(p, SALT_BURST_AZIMUTH, SALT_BURST_POLAR);
    return Point3{radius * d.x, radius * d.y, radius * d.z};
}

Point3 Add(const Point3& a, const Point3& b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }

// One of a particle's picks on its way: what it picks from, the value sought, the table level to
// search next (below 0 once the pick is made) and the run to search in it, then the sample's
// index. The tables of the lists picked from have an entry for every sample.
struct PendingPick {
    const EmitterSampleList* list;
    const WeightTable* table;
    float u;
    int32_t level;
    uint32_t found;
};

// Searches the pick's next level, then starts fetching what the search after it reads: the run it
// leads to, or the sample once the sums are searched.
void SearchLevel(PendingPick& pick)
{
    if (pick.level < 0) return;
    pick.found = PickInRun(*pick.table, pick.level, pick.found, pick.u);
    if (--pick.level >= 0)
        PrefetchRun(*pick.table, pick.level, pick.found);
    else
        __builtin_prefetch(SampleRecord(*pick.list, pick.found));
}

// Searches the short upper levels, which stay in the cache, down to the last two.
PendingPick StartPick(const EmitterSampleList& list, const WeightTable& table, uint32_t hash)
{
    PendingPick pick{&list, &table, PickValue(table, hash), TopLevel(table), 0};
    while (pick.level > 1) SearchLevel(pick);
    return pick;
}

// A particle's identity and the samples it is dealt.
struct Dealt {
    uint32_t p;
    PendingPick primary;
    PendingPick target;  // from B, when both lists have samples; otherwise B's sample, if any, is the primary
};

Dealt Deal(const BuildInputs& in, uint32_t index)
{
    const EmitterLists& lists = in.lists;
    Dealt d{};
    d.p = ParticleHash(in.frame.seed, index);
    const uint32_t q = PickHash(d.p);
    d.primary = lists.hasA ? StartPick(lists.a, in.tableA, q) : StartPick(lists.b, in.tableB, q);
    if (lists.hasA && lists.hasB) d.target = StartPick(lists.b, in.tableB, Hash32(d.p ^ in.frame.seedMix));
    return d;
}

// Takes a step of both picks.
void SearchLevels(const BuildInputs& in, Dealt& d)
{
    SearchLevel(d.primary);
    if (in.lists.hasA && in.lists.hasB) SearchLevel(d.target);
}

void BuildOne(const BuildInputs& in, const Dealt& dealt, ParticleState& particle)
{
    const EmitterLists& lists = in.lists;
    const uint32_t p = dealt.p;
    const EmitterSample primary = (*dealt.primary.list)[dealt.primary.found];
    const EmitterSample targetSample = lists.hasA && lists.hasB ? lists.b[dealt.target.found] : primary;
    const EmitterSample* target = lists.hasB ? &targetSample : nullptr;

    const ColorRgb emitterColor = SampleColor(primary);
    const ColorRgb targetColor = lists.hasA && lists.hasB ? SampleColor(*target) : emitterColor;
    const bool staggerFromTarget = in.settings.staggerFrom == STAGGER_FROM_TARGET && lists.hasB;
    const float progress = StaggeredProgress(in, staggerFromTarget ? *target : primary);

    // One depth offset serves both planes.
    const float rz = ParticleRandom(p, SALT_DEPTH) - 0.5f;
    Point3 start, end;
    if (lists.hasA && lists.hasB) {
        start = PlacePoint(in.placementA, primary.x, primary.y, rz * in.placementA.thickness);
        end = PlacePoint(in.placementB, target->x, target->y, rz * in.placementB.thickness);
    } else if (lists.hasA) {
        start = PlacePoint(in.placementA, primary.x, primary.y, rz * in.placementA.thickness);
        end = Add(start, BurstOffset(in.frame, p));
    } else {
        end = PlacePoint(in.placementB, primary.x, primary.y, rz * in.placementB.thickness);
        start = Add(end, BurstOffset(in.frame, p));
    }

    const ParticleContext context = MakeParticleContext(start, end, p, in.frame, in.settings);
    MoveParticle(context, in.settings, in.frame, progress, emitterColor, targetColor, p, particle);
    particle.birthTime = 0.0f;
    particle.frameRandom = ParticleRandom(p, SALT_FRAME_RANDOM);
}

// Builds every record of a list already sized for the frame, from lists with their tables.
void BuildRecords(std::vector<ParticleState>& particles, const RenderSettings& settings, const FrameValues& frame,
                  const EmitterLists& lists)
{
    const PlanePlacement placementA = MakePlanePlacement(settings.planeA, settings);
    const PlanePlacement placementB = MakePlanePlacement(settings.planeB, settings);
    // A list that is not used is empty, and its table then picks nothing.
    const BuildInputs inputs{settings, frame, lists, lists.weightsA, lists.weightsB, placementA, placementB};
    ParticleState* records = particles.data();
    const int32_t count = frame.count;
    // Batches go to workers as they come free: trails make some particles dearer than others and a
    // worker may be held up. A batch deals its samples in steps over all its particles, each step
    // fetching ahead what the next reads, so that the picks' scattered reads into the long tables
    // and lists overlap rather than stall one particle at a time; each record still depends only
    // on its index.
    const int32_t batches = (count + DEAL_BATCH - 1) / DEAL_BATCH;
    ParallelFor(batches, WorkersFor(count, GRAIN_BUILT_PARTICLES), 1, [&](int64_t b) {
        const int32_t first = (int32_t)b * DEAL_BATCH;
        const int32_t batch = std::min(DEAL_BATCH, count - first);
        Dealt dealt[DEAL_BATCH];
        for (int32_t k = 0; k < batch; ++k) dealt[k] = Deal(inputs, (uint32_t)(first + k));
        for (int32_t step = 0; step < 2; ++step)
            for (int32_t k = 0; k < batch; ++k) SearchLevels(inputs, dealt[k]);
        for (int32_t k = 0; k < batch; ++k) BuildOne(inputs, dealt[k], records[first + k]);
    });
}

// Makes the lists with sample, sizing the records meanwhile, then builds them; the list is
// left empty when neither layer offers a sample or the build fails.
template <typename Sample>
void BuildFrom(std::vector<ParticleState>& particles, const RenderSettings& settings, const Sample& sample)
{
    particles.clear();
    const FrameValues frame = MakeFrameValues(settings);
    // Sized once, so that the workers below each write only their own record. The records are
    // zeroed on one worker while others write the lists; the reserved storage holds them all, so
    // the resize allocates nothing and cannot throw there.
    particles.reserve((size_t)frame.count);
    try {
        EmitterLists lists{};
        if (sample(lists, [&] { particles.resize((size_t)frame.count); }))
            BuildRecords(particles, settings, frame, lists);
        else
            particles.clear();
    } catch (const std::bad_alloc&) {
        particles.clear();
        throw;
    }
}

}  // namespace

void BuildParticles(std::vector<ParticleState>& particles, const RenderSettings& settings, PF_InData* in_data,
                    PF_ParamDef* params[], PF_PixelFormat format)
{
    BuildFrom(particles, settings, [&](EmitterLists& lists, const std::function<void()>& meanwhile) {
        return SampleEmitters(settings, format, in_data, params, lists, meanwhile);
    });
}

void BuildParticlesFromLayers(std::vector<ParticleState>& particles, const RenderSettings& settings,
                              const EmitterLayers& layers)
{
    BuildFrom(particles, settings, [&](EmitterLists& lists, const std::function<void()>& meanwhile) {
        return SampleEmitterLayers(layers, settings, lists, meanwhile);
    });
}
