// The one hash behind every random choice, and the particle values made from it.
#pragma once
#include <cstdint>

// Single-precision 1/16777215 (one ulp above 2^-24): the largest 24-bit value maps to exactly 1.
constexpr float UNIT_24BIT = 1.0f / 16777215.0f;
constexpr uint32_t MASK_24BIT = 0xFFFFFFu;

// Every random choice of a particle hashes its identity with a salt of its own.
enum RandomSalt : uint32_t {
    SALT_FRAME_RANDOM = 3,
    SALT_OPACITY = 5,
    SALT_HUE = 6,
    SALT_BURST_AZIMUTH = 7,
    SALT_GRADIENT_POSITION = 8,
    SALT_BURST_RADIUS = 11,
    SALT_BURST_POLAR = 12,
    SALT_SCATTER_AZIMUTH = 21,
    SALT_SCATTER_AMOUNT = 22,
    SALT_SIZE = 23,
    SALT_LINE_WIDTH = 24,
    SALT_ROTATION_X = 25,
    SALT_ROTATION_Y = 26,
    SALT_ROTATION_Z = 27,
    SALT_SCATTER_POLAR = 28,
    SALT_DEPTH = 31,
};

inline uint32_t Hash32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    return x;
}

// The identity P of particle index under a "Seed"; the same on every frame.
inline uint32_t ParticleHash(uint32_t seed, uint32_t index) { return Hash32(seed * 0x9E37u + index * 0x9E3779B1u); }

// Q, the hash that picks the particle's primary sample.
inline uint32_t PickHash(uint32_t particleHash) { return Hash32(particleHash); }

// A 24-bit hash as a value in [0, 1], both ends reachable.
inline float UnitValue(uint32_t hash) { return (float)(hash & MASK_24BIT) * UNIT_24BIT; }

inline float ParticleRandom(uint32_t particleHash, uint32_t salt) { return UnitValue(Hash32(particleHash + salt)); }
