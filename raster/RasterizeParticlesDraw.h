// The processor rasterizer's one algorithm, made for each pixel depth by the files
// RasterizeParticles8.cpp, RasterizeParticles16.cpp and RasterizeParticlesFloat.cpp, which
// compile apart.
#pragma once
#include "raster/RasterizeParticles.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include "raster/Coverage.h"
#include "raster/LayerParticle.h"
#include "raster/PixelBlend.h"
#include "raster/PixelBox.h"
#include "raster/PixelLanes.h"
#include "raster/PixelTraits.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

// Narrows the columns x0 to x1 of a row to those from first to last, whole numbers held
// as floats of any size; a row they miss is left empty.
void NarrowRow(float first, float last, int32_t* x0, int32_t* x1)
{
    if (!(first <= (float)*x1 && last >= (float)*x0)) {
        *x1 = *x0 - 1;
        return;
    }
    if (first > (float)*x0) *x0 = (int32_t)first;
    if (last < (float)*x1) *x1 = (int32_t)last;
}

// Rows of an upright disc are narrowed to its reach, past which nothing is covered; so close to
// the shape, rounding in the square roots is far below this.
constexpr float DISC_ROW_ROUNDING = 0.01f;

// Narrows row y of the box to the columns within the disc's reach of its centre.
void NarrowToDisc(const DrawParticle& q, float reach, int32_t y, int32_t* x0, int32_t* x1)
{
    const float dy = (float)y - q.sy;
    const float h2 = reach * reach - dy * dy;
    if (h2 < 0.0f) {
        *x1 = *x0 - 1;
        return;
    }
    const float h = std::sqrt(h2);
    NarrowRow(std::ceil(q.sx - h), std::floor(q.sx + h), x0, x1);
}

// The box of a record that draws nothing: it misses every band.
constexpr PixelBox BOX_NONE{0, INT32_MAX, -1, INT32_MIN};

// Narrows row y of the box to the columns within reach of the line through a and b. Lines
// that are (nearly) level, where the reach spans the row, keep the box's columns.
void NarrowToStroke(const ShapeFrame& f, float reach, int32_t y, int32_t* x0, int32_t* x1)
{
    const float ex = f.b.x - f.a.x;
    const float ey = f.b.y - f.a.y;
    const float centre = f.a.x + ((float)y - f.a.y) * ex / ey;
    const float half = reach * std::sqrt(ex * ex + ey * ey) / std::fabs(ey);
    if (std::isfinite(centre) && std::isfinite(half))
        NarrowRow(std::ceil(centre - half), std::floor(centre + half), x0, x1);
}

// A record's trigonometry and box, worked out once before the bands draw it.
template <int32_t SHAPE>
PixelBox PrepareRecord(const PF_LayerDef& output, const DrawParticle& q, ShapeFrame* f)
{
    *f = PrepareShape(q, SHAPE);
    PixelBox box;
    if (IsFlatShape(SHAPE) && EdgeOn(*f)) return BOX_NONE;
    return ShapePixelBox(q, *f, SHAPE, output.width, output.height, &box) ? box : BOX_NONE;
}

// One row of a record: its pixels, and the columns to draw (none when x1 < x0).
template <typename Traits>
struct RowSpan {
    typename Traits::Channel* row;
    int32_t y, x0, x1;
};

// The columns of row y of the record's box that it can cover.
template <typename Traits, int32_t SHAPE>
MORVIX_LANE RowSpan<Traits> SpanOfRow(PF_LayerDef& output, const DrawParticle& q, const ShapeFrame& f,
                                      const PixelBox& box, float reach, int32_t y)
{
    RowSpan<Traits> span{PixelAddress<Traits>(output, 0, y), y, box.x0, box.x1};
    if (IsDiscShape(SHAPE) && f.upright) NarrowToDisc(q, reach, y, &span.x0, &span.x1);
    if (IsStrokeShape(SHAPE)) NarrowToStroke(f, reach, y, &span.x0, &span.x1);
    return span;
}

// Blends the record into the N pixels from column first of a row, in the lanes of covered.
template <typename Traits, int N, typename Mode>
MORVIX_LANE void BlendWindow(typename Traits::Channel* pixels, FloatLanes<N> coverage, MaskLanes<N> covered,
                             const DrawParticle& q, Mode mode)
{
    typedef FloatLanes<N> F;
    const PixelRun<Traits, N> run = PixelRun<Traits, N>::Load(pixels);
    PixelLanes<N> v = run.Values();
    BlendLanes(F(q.r), F(q.g), F(q.b), q.alpha * coverage, v.r, v.g, v.b, v.a, mode, covered);
    run.Store(pixels, v, covered);
}

// Draws two rows of a record N pixels at a time, with the same formulas lane by lane. The pixels
// of a row are independent, so blending N at once changes nothing; the two rows' windows are
// worked out side by side, so that the processor overlaps their long divisions. Lanes outside a
// row's columns, or not covered, keep their pixels. The windows sit at multiples of N, so a record
// reads back exactly what the one before wrote there (the processor forwards such stores; it
// stalls on a partly overlapping read); the last is moved back to stay inside the row, which
// must hold at least N pixels.
template <typename Traits, int32_t SHAPE, int N, typename Mode>
MORVIX_LANE void DrawRowPairLanes(int32_t width, const RowSpan<Traits>& a, const RowSpan<Traits>& b,
                                  const DrawParticle& q, const ShapeFrame& f, bool roundCap, Mode mode)
{
    typedef FloatLanes<N> F;
    typedef typename LaneVectors<N>::Int Int;
    const bool hasA = a.x0 <= a.x1, hasB = b.x0 <= b.x1;
    if (!hasA && !hasB) return;
    const int32_t x0 = !hasA ? b.x0 : !hasB ? a.x0 : std::min(a.x0, b.x0);
    const int32_t x1 = !hasA ? b.x1 : !hasB ? a.x1 : std::max(a.x1, b.x1);
    const F yA((float)a.y), yB((float)b.y);
    const Int lane = LaneNumbers<N>();
    for (int32_t window = x0 - x0 % N; window <= x1; window += N) {
        const int32_t first = std::min(window, width - N);
        const Int x = lane + first;
        const F px = ToFloat(x);
        const F coverageA = ShapeCoverage<SHAPE>(LanePoint<F>{px, yA}, q, f, roundCap);
        const F coverageB = ShapeCoverage<SHAPE>(LanePoint<F>{px, yB}, q, f, roundCap);
        const MaskLanes<N> coveredA =
            MaskLanes<N>{(x >= std::max(window, a.x0)) & (x <= a.x1)} & (coverageA > COVERAGE_MIN);
        const MaskLanes<N> coveredB =
            MaskLanes<N>{(x >= std::max(window, b.x0)) & (x <= b.x1)} & (coverageB > COVERAGE_MIN);
        if (Any(coveredA)) BlendWindow<Traits>(a.row + (intptr_t)first * 4, coverageA, coveredA, q, mode);
        if (Any(coveredB)) BlendWindow<Traits>(b.row + (intptr_t)first * 4, coverageB, coveredB, q, mode);
    }
}

// Draws the columns of a row one pixel at a time.
template <typename Traits, int32_t SHAPE, typename Mode>
MORVIX_LANE void DrawRowPixels(const RowSpan<Traits>& span, const DrawParticle& q, const ShapeFrame& f,
                               bool roundCap, Mode mode)
{
    typename Traits::Channel* pixel = span.row + (intptr_t)span.x0 * 4;
    for (int32_t x = span.x0; x <= span.x1; ++x, pixel += 4) {
        const float coverage = ShapeCoverage<SHAPE>(Point2{(float)x, (float)span.y}, q, f, roundCap);
        if (coverage > COVERAGE_MIN) BlendIntoPixel<Traits>(pixel, q.r, q.g, q.b, q.alpha * coverage, mode);
    }
}

// Draws rows top to bottom of a record, each narrowed to the columns it can cover: two rows at a
// time in N lanes where the buffer is wide enough, else (and for N = 1) pixel by pixel.
template <typename Traits, int32_t SHAPE, int N, typename Mode>
MORVIX_LANE void DrawRecordRowsOf(PF_LayerDef& output, const DrawParticle& q, const ShapeFrame& f, const PixelBox& box,
                                  int32_t top, int32_t bottom, bool roundCap, Mode mode)
{
    const float reach = ShapeReachOf(SHAPE, q) + (IsDiscShape(SHAPE) ? DISC_ROW_ROUNDING : REACH_ROUNDING);
    if constexpr (N > 1) {
        if (output.width >= N) {
            for (int32_t y = top; y <= bottom; y += 2) {
                const RowSpan<Traits> a = SpanOfRow<Traits, SHAPE>(output, q, f, box, reach, y);
                const RowSpan<Traits> b = y < bottom ? SpanOfRow<Traits, SHAPE>(output, q, f, box, reach, y + 1)
                                                     : RowSpan<Traits>{a.row, y + 1, 0, -1};
                DrawRowPairLanes<Traits, SHAPE, N>(output.width, a, b, q, f, roundCap, mode);
            }
            return;
        }
    }
    for (int32_t y = top; y <= bottom; ++y)
        DrawRowPixels<Traits, SHAPE>(SpanOfRow<Traits, SHAPE>(output, q, f, box, reach, y), q, f, roundCap, mode);
}

// The record is drawn from copies on the stack, which the pixel writes cannot reach, so that its
// fields stay in registers; a trail is not copied, the curves read theirs in place.
template <typename Traits, int32_t SHAPE, int N, typename Mode>
MORVIX_LANE void DrawRecordRowsIn(PF_LayerDef& output, const DrawParticle& q, const ShapeFrame& f, const PixelBox& box,
                                  int32_t top, int32_t bottom, bool roundCap, Mode mode)
{
    const ShapeFrame frame = f;
    if constexpr (HasTrail(SHAPE)) {
        DrawRecordRowsOf<Traits, SHAPE, N>(output, q, frame, box, top, bottom, roundCap, mode);
    } else {
        const DrawParticle record = q;
        DrawRecordRowsOf<Traits, SHAPE, N>(output, record, frame, box, top, bottom, roundCap, mode);
    }
}

// The record drawers for each lane width: SSE2 is on every x86-64 processor; AVX2's is made for
// that instruction set and called only where the processor has it.
#define MORVIX_RECORD_ROWS(name, lanes, ...)                                                                       \
    template <typename Traits, int32_t SHAPE, typename Mode>                                                      \
    [[gnu::flatten __VA_ARGS__]] void name(PF_LayerDef& output, const DrawParticle& q, const ShapeFrame& f,       \
                                           const PixelBox& box, int32_t top, int32_t bottom, bool roundCap,      \
                                           Mode mode)                                                             \
    {                                                                                                             \
        DrawRecordRowsIn<Traits, SHAPE, lanes>(output, q, f, box, top, bottom, roundCap, mode);                   \
    }
MORVIX_RECORD_ROWS(DrawRecordRows1, 1)
MORVIX_RECORD_ROWS(DrawRecordRows4, 4)
MORVIX_RECORD_ROWS(DrawRecordRows8, 8, , gnu::target("avx2"))
#undef MORVIX_RECORD_ROWS

template <typename Traits>
void ClearRows(PF_LayerDef& output, int32_t top, int32_t bottom)
{
    const size_t rowBytes = (size_t)(output.width > 0 ? output.width : 0) * 4 * sizeof(typename Traits::Channel);
    for (int32_t y = top; y <= bottom; ++y) std::memset(PixelAddress<Traits>(output, 0, y), 0, rowBytes);
}

// Many thin bands per thread, dealt out in turn, even out the work where the records crowd
// into a few rows.
constexpr int32_t BANDS_PER_THREAD = 16;

// The records that meet each band, in list order: band k holds records
// order[start[k]] to order[start[k + 1] - 1].
struct BandLists {
    int32_t bandRows;
    std::vector<size_t> start;
    std::unique_ptr<size_t[]> order;
};

// Calls visit(k) for each band k that the box meets; boxes that draw nothing meet none.
template <typename Visit>
void ForBandsOf(const PixelBox& box, int32_t bandRows, Visit&& visit)
{
    if (box.y0 > box.y1) return;
    for (int32_t k = box.y0 / bandRows; k <= box.y1 / bandRows; ++k) visit((size_t)k);
}

// Sorts the records into bands in parallel: each of a few chunks of the list counts its
// records per band, then writes them where the counts put them, band by band and chunk by
// chunk, so every band lists its records in list order.
BandLists SortIntoBands(const std::vector<PixelBox>& boxes, int32_t height, int32_t bandRows)
{
    const size_t bands = (size_t)((height + bandRows - 1) / bandRows);
    const size_t chunks = (size_t)WorkersFor((int64_t)boxes.size(), GRAIN_PARTICLES);
    const size_t n = boxes.size();
    std::vector<size_t> next(chunks * bands, 0);  // chunk c's count, then its next slot, in band k: c * bands + k
    ParallelFor((int64_t)chunks, (int)chunks, 1, [&](int64_t c) {
        for (size_t i = n * (size_t)c / chunks; i < n * ((size_t)c + 1) / chunks; ++i)
            ForBandsOf(boxes[i], bandRows, [&](size_t k) { ++next[(size_t)c * bands + k]; });
    });
    BandLists lists{bandRows, std::vector<size_t>(bands + 1, 0), nullptr};
    size_t total = 0;
    for (size_t k = 0; k < bands; ++k) {
        lists.start[k] = total;
        for (size_t c = 0; c < chunks; ++c) {
            const size_t count = next[c * bands + k];
            next[c * bands + k] = total;
            total += count;
        }
    }
    lists.start[bands] = total;
    lists.order.reset(new size_t[total]);
    ParallelFor((int64_t)chunks, (int)chunks, 1, [&](int64_t c) {
        for (size_t i = n * (size_t)c / chunks; i < n * ((size_t)c + 1) / chunks; ++i)
            ForBandsOf(boxes[i], bandRows, [&](size_t k) { lists.order[next[(size_t)c * bands + k]++] = i; });
    });
    return lists;
}

// Splits the rows into bands drawn in parallel. Each band clears its rows, then draws each
// record whose box meets it, in list order, clipped to its rows: every pixel sees the same
// blends in the same order as in one serial walk, whatever the number of bands, so the
// picture does not depend on the number of threads.
// How many records ahead of the one drawn a band asks for the next one's data: a band's records
// lie scattered over a list too large for the cache, and each would otherwise wait on memory.
constexpr size_t PREFETCH_RECORDS = 8;

template <typename T>
void PrefetchRecord(const T& record)
{
    const char* p = reinterpret_cast<const char*>(&record);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(T) - 1);
}

template <typename Traits, typename Draw, typename Prefetch>
void DrawInBands(PF_LayerDef& output, const std::vector<PixelBox>& boxes, Draw&& draw, Prefetch&& prefetch)
{
    const int32_t height = output.height;
    if (height < 1) return;
    const int workers = WorkersFor((int64_t)output.width * height, GRAIN_DRAWN_PIXELS);
    const int32_t wanted = std::min(height, workers * BANDS_PER_THREAD);
    const BandLists lists = SortIntoBands(boxes, height, (height + wanted - 1) / wanted);
    const int32_t bands = (int32_t)lists.start.size() - 1;
    ParallelFor(bands, workers, 1, [&](int64_t k) {
        const int32_t top = (int32_t)k * lists.bandRows;
        const int32_t bottom = std::min(height, top + lists.bandRows) - 1;
        ClearRows<Traits>(output, top, bottom);
        for (size_t n = lists.start[k]; n < lists.start[k + 1]; ++n) {
            if (n + PREFETCH_RECORDS < lists.start[k + 1]) {
                const size_t ahead = lists.order[n + PREFETCH_RECORDS];
                PrefetchRecord(boxes[ahead]);
                prefetch(ahead);
            }
            const size_t i = lists.order[n];
            draw(i, std::max(boxes[i].y0, top), std::min(boxes[i].y1, bottom));
        }
    });
}

template <typename Traits>
void DrawSprites(PF_LayerDef& output, const std::vector<DrawParticle>& particles, const LayerFrames& frames,
                 int32_t mode)
{
    // Left unset: a slot is read only when its record's box meets a band, and then it was written.
    std::unique_ptr<SpriteSetup[]> setups(new SpriteSetup[particles.size()]);
    std::vector<PixelBox> boxes(particles.size());
    ParallelFor((int64_t)particles.size(), WorkersFor((int64_t)particles.size(), GRAIN_PARTICLES), PARTICLES_PER_PIECE,
                [&](int64_t i) {
                    boxes[i] = PrepareLayerParticle(output, particles[i], frames, &setups[i]) ? setups[i].box : BOX_NONE;
                });
    DrawInBands<Traits>(
        output, boxes,
        [&](size_t i, int32_t top, int32_t bottom) {
            DrawLayerRows<Traits>(output, particles[i], setups[i], top, bottom, mode);
        },
        [&](size_t i) {
            PrefetchRecord(particles[i]);
            PrefetchRecord(setups[i]);
        });
}

template <typename Traits, int32_t SHAPE>
void DrawShapes(PF_LayerDef& output, const std::vector<DrawParticle>& particles, bool roundCap, int32_t mode,
                int32_t lanes)
{
    std::unique_ptr<ShapeFrame[]> frames(new ShapeFrame[particles.size()]);  // left unset: each slot is written
    std::vector<PixelBox> boxes(particles.size());
    ParallelFor((int64_t)particles.size(), WorkersFor((int64_t)particles.size(), GRAIN_PARTICLES), PARTICLES_PER_PIECE,
                [&](int64_t i) { boxes[i] = PrepareRecord<SHAPE>(output, particles[i], &frames[i]); });
    WithTransferMode(mode, [&](auto fixedMode) {
        typedef decltype(fixedMode) Mode;
        auto* drawRows = lanes == 8   ? DrawRecordRows8<Traits, SHAPE, Mode>
                         : lanes == 4 ? DrawRecordRows4<Traits, SHAPE, Mode>
                                      : DrawRecordRows1<Traits, SHAPE, Mode>;
        DrawInBands<Traits>(
            output, boxes,
            [&](size_t i, int32_t top, int32_t bottom) {
                drawRows(output, particles[i], frames[i], boxes[i], top, bottom, roundCap, fixedMode);
            },
            [&](size_t i) {
                PrefetchRecord(particles[i]);
                PrefetchRecord(frames[i]);
            });
    });
}

}  // namespace

template <typename Traits>
void RasterizeParticlesInLanes(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                               const RenderSettings& settings, const std::vector<PF_LayerDef>& frames, int32_t lanes)
{
    if (settings.shape == SHAPE_LAYER) {
        DrawSprites<Traits>(output, particles, frames, settings.transferMode);
        return;
    }
    // The shape is fixed for the frame, so the pixel loop is made for each shape.
    WithShape(settings.shape, [&](auto shape) {
        DrawShapes<Traits, decltype(shape)::value>(output, particles, settings.roundCap, settings.transferMode, lanes);
    });
}

template <typename Traits>
void RasterizeParticles(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                        const RenderSettings& settings, const std::vector<PF_LayerDef>& frames)
{
    RasterizeParticlesInLanes<Traits>(output, particles, settings, frames, MachineLaneWidth());
}
