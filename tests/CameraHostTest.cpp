#include <gtest/gtest.h>
#include <cmath>
#include "app/render/CameraMatrix.h"

namespace {

Vec3d Row(const A_Matrix4& m, int r) { return {m.mat[r][0], m.mat[r][1], m.mat[r][2]}; }
double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void ExpectOrthonormal(const A_Matrix4& m)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(Dot(Row(m, i), Row(m, j)), i == j ? 1.0 : 0.0, 1e-12) << i << j;
        EXPECT_EQ(m.mat[i][3], 0.0);
    }
    EXPECT_EQ(m.mat[3][3], 1.0);
}

}  // namespace

TEST(CameraHost, MatrixRowsAreRightDownForwardAndPosition)
{
    // The default camera of a 960 x 540 composition looks straight along +z with y down.
    A_Matrix4 m = CameraMatrix({480, 270, -1000}, {480, 270, 0});
    const double expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {480, 270, -1000, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(m.mat[r][c], expected[r][c]) << r << c;

    // Turned 45 degrees to the right: forward (1, 0, 1) / sqrt 2, right (1, 0, -1) / sqrt 2, down (0, 1, 0).
    m = CameraMatrix({10, 20, 30}, {11, 20, 31});
    double h = std::sqrt(0.5);
    EXPECT_NEAR(m.mat[2][0], h, 1e-15);
    EXPECT_NEAR(m.mat[2][2], h, 1e-15);
    EXPECT_NEAR(m.mat[0][0], h, 1e-15);
    EXPECT_NEAR(m.mat[0][2], -h, 1e-15);
    EXPECT_NEAR(m.mat[1][1], 1.0, 1e-15);
    ExpectOrthonormal(m);
}

TEST(CameraHost, DegenerateCamerasStillGiveARotation)
{
    // On its own point of interest, or looking straight up or down, cross products vanish.
    const Vec3d targets[] = {{5, 5, 5}, {5, -100, 5}, {5, 100, 5}};
    for (const Vec3d& target : targets) {
        A_Matrix4 m = CameraMatrix({5, 5, 5}, target);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.mat[r][c]));
        ExpectOrthonormal(m);
    }
}
