#include <gtest/gtest.h>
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
