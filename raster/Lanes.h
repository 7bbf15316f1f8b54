// Lane types for the per-pixel formulas. Each formula is written once over a lane type F: float
// for one pixel, or FloatLanes<N> for N adjacent pixels of a row, with masks in place of branches.
// Every lane operation is the single-precision operation the float code does (add, subtract,
// multiply, divide and square root are correctly rounded alike, and nothing is fused), so each
// lane of a result equals the float result for that lane's inputs.
//
// The vectors are the compilers' own vector extension: the same source runs as SSE2 anywhere, and
// as AVX2 inside functions made for that target (raster/RasterizeParticlesDraw.h).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include "params/Points.h"

// Warns that wide vectors pass between functions of different targets differently; every lane
// function is inlined, so no call passes one (the warning fires at the callers, hence no pop).
#pragma GCC diagnostic ignored "-Wpsabi"

template <int N>
struct LaneVectors;
template <>
struct LaneVectors<4> {
    typedef float Float __attribute__((vector_size(16)));
    typedef int32_t Int __attribute__((vector_size(16)));
};
template <>
struct LaneVectors<8> {
    typedef float Float __attribute__((vector_size(32)));
    typedef int32_t Int __attribute__((vector_size(32)));
};

// Lane functions are always inlined: into a function made for a wider target they become its
// instructions.
#define MORVIX_LANE [[gnu::always_inline]] inline

template <int N>
struct FloatLanes {
    typedef typename LaneVectors<N>::Float Vector;
    Vector v;
    FloatLanes() = default;
    MORVIX_LANE FloatLanes(Vector lanes) : v(lanes) {}
    // Every lane s, bit for bit (adding to zero would turn -0 into +0).
    MORVIX_LANE FloatLanes(float s)
    {
        int32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        v = (Vector)(typename LaneVectors<N>::Int{} + bits);
    }
};

// A lane mask: all bits set in a lane where the condition holds.
template <int N>
struct MaskLanes {
    typename LaneVectors<N>::Int m;
};

template <typename T>
struct NoDeduce {
    typedef T type;
};
template <typename T>
using Exactly = typename NoDeduce<T>::type;

#define MORVIX_LANE_ARITHMETIC(op)                                                                         \
    template <int N>                                                                                       \
    MORVIX_LANE FloatLanes<N> operator op(FloatLanes<N> a, Exactly<FloatLanes<N>> b) { return a.v op b.v; } \
    template <int N>                                                                                       \
    MORVIX_LANE FloatLanes<N> operator op(float a, FloatLanes<N> b) { return FloatLanes<N>(a).v op b.v; }
MORVIX_LANE_ARITHMETIC(+)
MORVIX_LANE_ARITHMETIC(-)
MORVIX_LANE_ARITHMETIC(*)
MORVIX_LANE_ARITHMETIC(/)
#undef MORVIX_LANE_ARITHMETIC

template <int N>
MORVIX_LANE FloatLanes<N> operator-(FloatLanes<N> a)
{
    return -a.v;
}

#define MORVIX_LANE_COMPARISON(op)                                                                             \
    template <int N>                                                                                           \
    MORVIX_LANE MaskLanes<N> operator op(FloatLanes<N> a, Exactly<FloatLanes<N>> b) { return {a.v op b.v}; }    \
    template <int N>                                                                                           \
    MORVIX_LANE MaskLanes<N> operator op(float a, FloatLanes<N> b) { return {FloatLanes<N>(a).v op b.v}; }
MORVIX_LANE_COMPARISON(<)
MORVIX_LANE_COMPARISON(<=)
MORVIX_LANE_COMPARISON(>)
MORVIX_LANE_COMPARISON(>=)
MORVIX_LANE_COMPARISON(!=)
#undef MORVIX_LANE_COMPARISON

template <int N>
MORVIX_LANE MaskLanes<N> operator&(MaskLanes<N> a, MaskLanes<N> b)
{
    return {a.m & b.m};
}
template <int N>
MORVIX_LANE MaskLanes<N> operator|(MaskLanes<N> a, MaskLanes<N> b)
{
    return {a.m | b.m};
}
template <int N>
MORVIX_LANE MaskLanes<N> operator!(MaskLanes<N> a)
{
    return {~a.m};
}
// A condition of the whole record, in every lane.
template <int N>
MORVIX_LANE MaskLanes<N> operator&(MaskLanes<N> a, bool b)
{
    return {a.m & (b ? -1 : 0)};
}
MORVIX_LANE bool Any(bool m) { return m; }
template <int N>
MORVIX_LANE bool Any(MaskLanes<N> a)
{
    if constexpr (N == 4) {
        return __builtin_ia32_movmskps((LaneVectors<4>::Float)a.m) != 0;
    } else {
        return Any(MaskLanes<4>{__builtin_shufflevector(a.m, a.m, 0, 1, 2, 3) |
                                __builtin_shufflevector(a.m, a.m, 4, 5, 6, 7)});
    }
}

// m ? a : b, lane by lane.
MORVIX_LANE float Select(bool m, float a, float b) { return m ? a : b; }
template <int N>
MORVIX_LANE FloatLanes<N> Select(MaskLanes<N> m, Exactly<FloatLanes<N>> a, Exactly<FloatLanes<N>> b)
{
    return m.m ? a.v : b.v;
}

MORVIX_LANE bool IsNan(float v) { return v != v; }
template <int N>
MORVIX_LANE MaskLanes<N> IsNan(FloatLanes<N> v)
{
    return v != v;
}

// std::fmax and std::fmin as the C library answers them: a NaN gives way to the other value, and
// of two equal values (zeros of either sign) the first is kept.
MORVIX_LANE float Max(float a, float b) { return std::fmax(a, b); }
MORVIX_LANE float Min(float a, float b) { return std::fmin(a, b); }
template <int N>
MORVIX_LANE FloatLanes<N> Max(FloatLanes<N> a, Exactly<FloatLanes<N>> b)
{
    return Select(IsNan(a), b, Select(b > a, b, a));
}
template <int N>
MORVIX_LANE FloatLanes<N> Min(FloatLanes<N> a, Exactly<FloatLanes<N>> b)
{
    return Select(IsNan(a), b, Select(b < a, b, a));
}

MORVIX_LANE float Abs(float v) { return std::fabs(v); }
template <int N>
MORVIX_LANE FloatLanes<N> Abs(FloatLanes<N> v)
{
    return (typename FloatLanes<N>::Vector)((typename LaneVectors<N>::Int)v.v & INT32_MAX);
}

MORVIX_LANE float Sqrt(float v) { return std::sqrt(v); }
template <int N>
MORVIX_LANE FloatLanes<N> Sqrt(FloatLanes<N> v)
{
    typename FloatLanes<N>::Vector r;
    if constexpr (N == 4) {
        r = __builtin_ia32_sqrtps(v.v);
    } else {
#if defined(__clang__)
        // Clang checks an instruction's registers in the function that holds it, before inlining
        // into the AVX2 function; lane by lane gives the same correctly rounded roots.
        for (int k = 0; k < N; ++k) r[k] = std::sqrt(v.v[k]);
#else
        // Only ever inlined into functions made for AVX2, where the instruction exists.
        asm("vsqrtps %1, %0" : "=x"(r) : "x"(v.v));
#endif
    }
    return r;
}

// Whole numbers: truncation toward zero, and exact conversion back for values below 2^24.
MORVIX_LANE int32_t TruncateToInt(float v) { return (int32_t)v; }
template <int N>
MORVIX_LANE typename LaneVectors<N>::Int TruncateToInt(FloatLanes<N> v)
{
    return __builtin_convertvector(v.v, typename LaneVectors<N>::Int);
}
MORVIX_LANE float ToFloat(int32_t v) { return (float)v; }
template <typename Int>
MORVIX_LANE auto ToFloat(Int v)
{
    constexpr int N = (int)(sizeof(Int) / sizeof(int32_t));
    return FloatLanes<N>(__builtin_convertvector(v, typename LaneVectors<N>::Float));
}

// 0, 1, ... N - 1.
template <int N, size_t... K>
MORVIX_LANE typename LaneVectors<N>::Int LaneNumbers(std::index_sequence<K...>)
{
    return typename LaneVectors<N>::Int{(int32_t)K...};
}
template <int N>
MORVIX_LANE typename LaneVectors<N>::Int LaneNumbers()
{
    return LaneNumbers<N>(std::make_index_sequence<N>());
}

// The mask type of a lane type's comparisons: bool for float.
template <typename F>
using MaskOf = decltype(F{} < F{});

// A point of one lane type; Point2 is the point of float.
template <typename F>
struct LanePoint {
    F x, y;
};
template <typename F>
struct PointOfLanes {
    typedef LanePoint<F> type;
};
template <>
struct PointOfLanes<float> {
    typedef Point2 type;
};
template <typename F>
using PointOf = typename PointOfLanes<F>::type;

