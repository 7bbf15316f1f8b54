#include <gtest/gtest.h>
#include <cmath>
#include "particles/Hash.h"

TEST(Hash, WorkedValues)
{
    EXPECT_EQ(Hash32(0u), 0u);
    EXPECT_EQ(Hash32(1u), 0x31251BA7u);
    // Seed 0, index 0: P and Q are 0, so the pick lands on the first sample.
    EXPECT_EQ(ParticleHash(0u, 0u), 0u);
    EXPECT_EQ(PickHash(ParticleHash(0u, 0u)), 0u);
}

TEST(Hash, UnitValueReachesBothEnds)
{
    EXPECT_EQ(UNIT_24BIT, std::nextafter(std::ldexp(1.0f, -24), 1.0f));
    EXPECT_EQ(UnitValue(0xFFFFFFu), 1.0f);
    EXPECT_EQ(UnitValue(0xFF000000u), 0.0f);
    EXPECT_EQ(UnitValue(0xABFFFFFFu), 1.0f);
}

TEST(Hash, SeedRedealsEveryParticle)
{
    for (uint32_t i = 0; i < 10000; ++i) ASSERT_NE(ParticleHash(7u, i), ParticleHash(8u, i)) << i;
}

// Salts of one particle and neighbouring particles must look independent.
TEST(Hash, RandomsLookIndependent)
{
    const int count = 20000;
    double sumA = 0, sumB = 0, sumAB = 0, sumNext = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = ParticleHash(3u, (uint32_t)i);
        const double a = ParticleRandom(p, SALT_SIZE), b = ParticleRandom(p, SALT_LINE_WIDTH);
        const double next = ParticleRandom(ParticleHash(3u, (uint32_t)i + 1), SALT_SIZE);
        ASSERT_GE(a, 0.0);
        ASSERT_LE(a, 1.0);
        sumA += a;
        sumB += b;
        sumAB += a * b;
        sumNext += a * next;
    }
    const double meanA = sumA / count, meanB = sumB / count;
    EXPECT_NEAR(meanA, 0.5, 0.01);
    EXPECT_NEAR(meanB, 0.5, 0.01);
    // Covariance of two uniforms is within about 0.002 of zero at this count when independent.
    EXPECT_NEAR(sumAB / count - meanA * meanB, 0.0, 0.003);
    EXPECT_NEAR(sumNext / count - meanA * meanA, 0.0, 0.003);
}
