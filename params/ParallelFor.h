// Parallel loops whose caller works too and waits only for pieces already taken.
//
// A loop is cut into pieces that the calling thread and the helpers it asked for take one at a
// time from a shared counter. The caller takes pieces until none is left, then waits only for
// those a helper has taken and not yet finished. A helper that the system holds back and starts
// late finds nothing left and goes back to sleep: the loop has not waited for it. So a loop given
// more threads is never held up by one that does not run, as it would be by a barrier that waits
// for every worker of a team; on a busy machine the caller simply does more of the work itself.
// Idle helpers sleep; they do not spin.
#pragma once
#include <algorithm>
#include <cstdint>

// Calls run(context, piece) once for every piece from 0 to pieces - 1, on the calling thread and
// on up to workers - 1 helpers, and returns when all have run. The first exception a piece
// throws is raised here once every piece taken has finished; pieces not yet taken then do not run.
void RunPieces(int64_t pieces, int workers, void (*run)(const void* context, int64_t piece), const void* context);

// Calls body(i) for every i from 0 to count - 1 on up to `workers` threads, in pieces of `chunk`
// consecutive indices. Every index runs exactly once, so a body that writes only what belongs to
// its index gives the same result for any number of workers.
template <typename Body>
void ParallelFor(int64_t count, int workers, int64_t chunk, const Body& body)
{
    if (count <= 0) return;
    chunk = std::max<int64_t>(1, chunk);
    const int64_t pieces = (count - 1) / chunk + 1;
    if (workers <= 1 || pieces == 1) {
        for (int64_t i = 0; i < count; ++i) body(i);
        return;
    }
    struct Loop {
        const Body* body;
        int64_t count;
        int64_t chunk;
    };
    const Loop loop{&body, count, chunk};
    RunPieces(
        pieces, workers,
        [](const void* context, int64_t piece) {
            const Loop& l = *static_cast<const Loop*>(context);
            const int64_t end = std::min(l.count, (piece + 1) * l.chunk);
            for (int64_t i = piece * l.chunk; i < end; ++i) (*l.body)(i);
        },
        &loop);
}
