// N adjacent pixels of a row, read into lanes (raster/Lanes.h) channel by channel and written
// back, for each of the three depths. The conversions are the traits' own, lane by lane.
#pragma once
#include <cstring>
#include <utility>
#include "raster/Lanes.h"
#include "raster/PixelTraits.h"

template <int N>
struct PixelLanes {
    FloatLanes<N> a, r, g, b;
};

// Shuffles of two vectors of N lanes: the even or odd lanes of both in turn, and back.
template <typename V, size_t... K>
MORVIX_LANE V EvenLanes(V x, V y, std::index_sequence<K...>)
{
    return __builtin_shufflevector(x, y, (int)(2 * K)...);
}
template <typename V, size_t... K>
MORVIX_LANE V OddLanes(V x, V y, std::index_sequence<K...>)
{
    return __builtin_shufflevector(x, y, (int)(2 * K + 1)...);
}
// The first (half 0) or second (half 1) half of even and odd lanes woven together again.
template <size_t HALF, typename V, size_t... K>
MORVIX_LANE V WovenLanes(V even, V odd, std::index_sequence<K...>)
{
    constexpr size_t N = sizeof...(K);
    return __builtin_shufflevector(even, odd, (int)((K % 2 == 0 ? 0 : N) + HALF * N / 2 + K / 2)...);
}
// Each of the lanes first to first + N / SPREAD - 1 of m repeated SPREAD times.
template <size_t FIRST, size_t SPREAD, typename V, size_t... K>
MORVIX_LANE V SpreadLanes(V m, std::index_sequence<K...>)
{
    return __builtin_shufflevector(m, m, (int)(FIRST + K / SPREAD)...);
}

template <typename Traits, int N>
struct PixelRun;

// 8 bits: one pixel is one 32-bit lane, alpha in its low byte.
template <int N>
struct PixelRun<Pixel8Traits, N> {
    typedef typename LaneVectors<N>::Int Int;
    Int words;

    MORVIX_LANE static PixelRun Load(const uint8_t* p)
    {
        PixelRun run;
        std::memcpy(&run.words, p, sizeof run.words);
        return run;
    }
    MORVIX_LANE PixelLanes<N> Values() const
    {
        const float s = Pixel8Traits::READ_SCALE;
        return {ReadLevel(words & 255, s), ReadLevel((words >> 8) & 255, s), ReadLevel((words >> 16) & 255, s),
                ReadLevel((words >> 24) & 255, s)};
    }
    // Writes v into the lanes of written; the others keep their bytes.
    MORVIX_LANE void Store(uint8_t* p, const PixelLanes<N>& v, MaskLanes<N> written) const
    {
        const float s = Pixel8Traits::WRITE_SCALE;
        const Int level = WriteLevel(v.a, s) | WriteLevel(v.r, s) << 8 | WriteLevel(v.g, s) << 16 |
                          WriteLevel(v.b, s) << 24;
        const Int out = written.m ? level : words;
        std::memcpy(p, &out, sizeof out);
    }
};

// 16 bits: one pixel is two 32-bit words, alpha and red, then green and blue.
template <int N>
struct PixelRun<Pixel16Traits, N> {
    typedef typename LaneVectors<N>::Int Int;
    Int low, high;  // pixels 0 to N / 2 - 1, then the rest

    MORVIX_LANE static PixelRun Load(const uint16_t* p)
    {
        PixelRun run;
        std::memcpy(&run.low, p, sizeof run.low);
        std::memcpy(&run.high, p + 2 * N, sizeof run.high);
        return run;
    }
    MORVIX_LANE PixelLanes<N> Values() const
    {
        const float s = Pixel16Traits::READ_SCALE;
        const Int ar = EvenLanes(low, high, std::make_index_sequence<N>());
        const Int gb = OddLanes(low, high, std::make_index_sequence<N>());
        return {ReadLevel(ar & 65535, s), ReadLevel((ar >> 16) & 65535, s), ReadLevel(gb & 65535, s),
                ReadLevel((gb >> 16) & 65535, s)};
    }
    MORVIX_LANE void Store(uint16_t* p, const PixelLanes<N>& v, MaskLanes<N> written) const
    {
        const float s = Pixel16Traits::WRITE_SCALE;
        const Int ar = WriteLevel(v.a, s) | WriteLevel(v.r, s) << 16;
        const Int gb = WriteLevel(v.g, s) | WriteLevel(v.b, s) << 16;
        const auto k = std::make_index_sequence<N>();
        const Int outLow = SpreadLanes<0, 2>(written.m, k) ? WovenLanes<0>(ar, gb, k) : low;
        const Int outHigh = SpreadLanes<N / 2, 2>(written.m, k) ? WovenLanes<1>(ar, gb, k) : high;
        std::memcpy(p, &outLow, sizeof outLow);
        std::memcpy(p + 2 * N, &outHigh, sizeof outHigh);
    }
};

// Float: one pixel is four lanes of a vector; N pixels are four vectors.
template <int N>
struct PixelRun<PixelFloatTraits, N> {
    typedef typename LaneVectors<N>::Float Float;
    Float part[4];  // pixels 0 to N / 4 - 1, and so on

    MORVIX_LANE static PixelRun Load(const float* p)
    {
        PixelRun run;
        std::memcpy(run.part, p, sizeof run.part);
        return run;
    }
    MORVIX_LANE PixelLanes<N> Values() const
    {
        const auto k = std::make_index_sequence<N>();
        const Float ag0 = EvenLanes(part[0], part[1], k), rb0 = OddLanes(part[0], part[1], k);
        const Float ag1 = EvenLanes(part[2], part[3], k), rb1 = OddLanes(part[2], part[3], k);
        return {EvenLanes(ag0, ag1, k), EvenLanes(rb0, rb1, k), OddLanes(ag0, ag1, k), OddLanes(rb0, rb1, k)};
    }
    MORVIX_LANE void Store(float* p, const PixelLanes<N>& v, MaskLanes<N> written) const
    {
        const auto k = std::make_index_sequence<N>();
        const Float ag0 = WovenLanes<0>(v.a.v, v.g.v, k), ag1 = WovenLanes<1>(v.a.v, v.g.v, k);
        const Float rb0 = WovenLanes<0>(v.r.v, v.b.v, k), rb1 = WovenLanes<1>(v.r.v, v.b.v, k);
        const Float out[4] = {
            SpreadLanes<0, 4>(written.m, k) ? WovenLanes<0>(ag0, rb0, k) : part[0],
            SpreadLanes<N / 4, 4>(written.m, k) ? WovenLanes<1>(ag0, rb0, k) : part[1],
            SpreadLanes<N / 2, 4>(written.m, k) ? WovenLanes<0>(ag1, rb1, k) : part[2],
            SpreadLanes<3 * N / 4, 4>(written.m, k) ? WovenLanes<1>(ag1, rb1, k) : part[3],
        };
        std::memcpy(p, out, sizeof out);
    }
};
