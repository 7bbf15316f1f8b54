/*
 * Pins CurveRecord's byte size, so a layout change that alters it fails.
 */
#include <gtest/gtest.h>
#include "render/RenderSettings.h"
TEST(Records, Sizes) { EXPECT_EQ(sizeof(CurveRecord), 268u); }
