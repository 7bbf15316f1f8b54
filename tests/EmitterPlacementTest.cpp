#include <gtest/gtest.h>
#include "particles/PlanePlacement.h"

namespace {

RenderSettings FrameSettings()
{
    RenderSettings s{};
    s.fullWidth = 1920;
    s.fullHeight = 1080;
    s.planeA.scale[0] = s.planeA.scale[1] = 1.0f;
    s.planeB.scale[0] = s.planeB.scale[1] = 1.0f;
    return s;
}

void ExpectPoint(const Point3& p, float x, float y, float z)
{
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
    EXPECT_NEAR(p.z, z, 1e-3f);
}

}  // namespace

TEST(PlanePlacement, DefaultKeepsThePixel)
{
    const PlanePlacement a = MakePlanePlacement(FrameSettings().planeA, FrameSettings());
    const Point3 p = PlacePoint(a, 100.0f, 50.0f, 7.0f);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 50.0f);
    EXPECT_EQ(p.z, 7.0f);
}

TEST(PlanePlacement, EdgeOnAboutY)
{
    RenderSettings s = FrameSettings();
    s.planeA.rotation[1] = 90.0f;
    s.planeA.position[0] = 10.0f;
    s.planeA.position[1] = 20.0f;
    s.planeA.position[2] = 30.0f;
    // dx = 40, dy = -40, dz = 5: (cx + 10 + dz, cy + 20 + dy, 30 - dx).
    ExpectPoint(PlacePoint(MakePlanePlacement(s.planeA, s), 1000.0f, 500.0f, 5.0f), 960.0f + 10.0f + 5.0f, 540.0f + 20.0f - 40.0f,
                30.0f - 40.0f);
}

TEST(PlanePlacement, ScaleAndRotationAboutTheCentre)
{
    RenderSettings s = FrameSettings();
    s.planeB.scale[0] = 2.0f;
    s.planeB.scale[1] = 0.5f;
    s.planeB.rotation[2] = 90.0f;
    s.planeB.thickness = 40.0f;
    const PlanePlacement b = MakePlanePlacement(s.planeB, s);
    EXPECT_EQ(b.thickness, 40.0f);
    // dx = 200, dy = -50; a quarter turn about z sends x to y and y to -x.
    ExpectPoint(PlacePoint(b, 1060.0f, 440.0f, 0.0f), 960.0f + 50.0f, 540.0f + 200.0f, 0.0f);
    ExpectPoint(PlacePoint(b, 960.0f, 540.0f, 0.0f), 960.0f, 540.0f, 0.0f);
}

TEST(PlanePlacement, MatrixAppliesXThenYThenZ)
{
    Point3 m[3];
    RotationMatrix(90.0f, 90.0f, 0.0f, m);
    // x axis: Rx leaves it, Ry sends it to -z.
    ExpectPoint(m[0], 0.0f, 0.0f, -1.0f);
    // y axis: Rx sends it to z, Ry sends z to x.
    ExpectPoint(m[1], 1.0f, 0.0f, 0.0f);
    ExpectPoint(m[2], 0.0f, -1.0f, 0.0f);
}
