#include <gtest/gtest.h>
#include <algorithm>
#include "render/DepthOrder.h"

static std::vector<DrawParticle> Records(std::initializer_list<float> depths)
{
    std::vector<DrawParticle> list;
    for (float d : depths) {
        DrawParticle q{};
        q.depth = d;
        q.spriteIndex = (int32_t)list.size();  // remembers the particle order
        q.trail = {{d, d}};
        list.push_back(q);
    }
    return list;
}

static std::vector<int32_t> Order(const std::vector<DrawParticle>& list)
{
    std::vector<int32_t> order;
    for (const DrawParticle& q : list) order.push_back(q.spriteIndex);
    return order;
}

TEST(Order, FarthestFirstAndStableForEqualDepths)
{
    std::vector<DrawParticle> list = Records({10, 20, -5, 20, 5, 5});
    OrderByDepth(list);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{1, 3, 0, 4, 5, 2}));
    EXPECT_EQ(list[0].trail[0].x, 20.0f);  // records move with their trails
    list = Records({5, 5, 5});
    OrderByDepth(list);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{0, 1, 2}));
    list.clear();
    OrderByDepth(list);
    EXPECT_TRUE(list.empty());
}

TEST(Order, SameOrderAsAStableSortOfTheRecords)
{
    std::vector<DrawParticle> list;
    uint32_t state = 12345;
    for (int32_t i = 0; i < 2000; ++i) {
        state = state * 1664525u + 1013904223u;
        DrawParticle q{};
        q.depth = (float)(state >> 28) - 4.0f;  // sixteen depths: many ties
        q.spriteIndex = i;
        list.push_back(q);
    }
    std::vector<DrawParticle> expected = list;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DrawParticle& a, const DrawParticle& b) { return a.depth > b.depth; });
    OrderByDepth(list);
    EXPECT_EQ(Order(list), Order(expected));
}
