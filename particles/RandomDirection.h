// A particle's random unit vector, uniform over the sphere, from two of its salted randoms.
#pragma once
#include <algorithm>
#include <cmath>
#include "particles/Hash.h"
#include "particles/ParticleState.h"

constexpr float TWO_PI = 6.28318531f;

// Azimuth 2 pi r1 about z and polar cosine 2 r2 - 1.
inline Point3 RandomDirection(uint32_t particleHash, uint32_t azimuthSalt, uint32_t polarSalt)
{
    const float azimuth = TWO_PI * ParticleRandom(particleHash, azimuthSalt);
    const float polar = 2.0f * ParticleRandom(particleHash, polarSalt) - 1.0f;
    const float q = std::sqrt(std::max(1.0f - polar * polar, 0.0f));
    return Point3{std::cos(azimuth) * q, std::sin(azimuth) * q, polar};
}
