// Basic scalar and time types shared by the effect API and the project suites.
#pragma once
#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef int64_t A_longlong;
typedef uint64_t A_u_longlong;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;
typedef uint16_t A_UTF16Char;

// A time is value / scale seconds.
struct A_Time {
    A_long value;
    A_u_long scale;
};

// Row vectors, translation in the last row.
struct A_Matrix4 {
    A_FpLong mat[4][4];
};

struct A_FloatPoint3 {
    A_FpLong x, y, z;
};

constexpr A_Err A_Err_NONE = 0;
constexpr A_Err A_Err_GENERIC = 1;
constexpr A_Err A_Err_STRUCT = 2;
constexpr A_Err A_Err_PARAMETER = 3;
constexpr A_Err A_Err_ALLOC = 4;
constexpr A_Err A_Err_MISSING_SUITE = 13;
