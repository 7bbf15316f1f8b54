/*
 * Drives the choice of layer frames for particle records against a scripted host.
 * SelectLayerFrames works out a time for each record, checks frames out through the host and
 * writes each record's place in the cache to spriteIndex; ReleaseLayerFrames, or the end of the
 * cache, hands the frames back. FrameHost logs both directions, so a test compares checkedOut with
 * checkedIn to see that nothing leaks. One test calls ChooseLayerFrames with its own fetch
 * function, which needs no host.
 */
#include <gtest/gtest.h>
#include <deque>
#include <vector>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "params/ParamIndex.h"
#include "raster/LayerFrameCache.h"

using namespace hostapp;

namespace {

// A host handing out 1 x 1 frames of "Custom Layer" whose red channel is the frame time; it
// records every checkout attempt and what is checked in.
struct FrameHost {
    Host host;
    bool refuse = false;
    bool noPixels = false;
    // Owns the bytes behind the data pointers handed out. Nothing is removed while the host lives,
    // so a held frame keeps valid pixels and its pointer serves as its identity in the two logs.
    std::deque<std::vector<uint8_t>> pixels;
    // Times of granted checkouts only; attempts below also counts the refused ones.
    std::vector<int32_t> checkoutTimes;
    std::vector<void*> checkedOut, checkedIn;
    int32_t attempts = 0;
    PF_InData in_data{};

    // The hooks capture this, so a FrameHost has to stay where it was built; the tests keep it as
    // a local and do not copy it.
    FrameHost(int32_t totalTime, uint32_t timeScale)
    {
        host.params.resize(PARAM_COUNT);
        host.checkoutHook = [this](Host&, const CheckoutRequest& r, PF_ParamDef& param) {
            ++attempts;
            if (refuse || r.index != PARAM_CUSTOM_LAYER) return PF_Err_BAD_CALLBACK_PARAM;
            checkoutTimes.push_back(r.whatTime);
            param.u.ld = PF_LayerDef{};
            if (!noPixels) {
                // The bytes are alpha, red, green, blue. The cast keeps the low 8 bits of the
                // time, so only times below 256 can be read back from red: 3 stays 3, but 512
                // becomes 0.
                pixels.push_back({255, (uint8_t)r.whatTime, 0, 0});
                param.u.ld.data = pixels.back().data();
                param.u.ld.width = param.u.ld.height = 1;
                param.u.ld.rowbytes = 4;
            }
            // A granted checkout without pixels is logged as a null pointer, so it too has to be
            // matched by a checkin.
            checkedOut.push_back(param.u.ld.data);
            return PF_Err_NONE;
        };
        host.checkinHook = [this](Host&, const PF_ParamDef& param) { checkedIn.push_back(param.u.ld.data); };
        in_data = BaseInData(host);
        in_data.total_time = totalTime;
        in_data.time_scale = timeScale;
        in_data.time_step = 1;
        in_data.current_time = 7;
    }
};

std::vector<DrawParticle> Records(const std::vector<float>& frameRandoms)
{
    std::vector<DrawParticle> list(frameRandoms.size());
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].frameRandom = frameRandoms[i];
        // -1 means no frame. Starting from it lets a test see which records were left without one.
        list[i].spriteIndex = -1;
    }
    return list;
}

RenderSettings Settings(int32_t timeType)
{
    RenderSettings s{};
    s.timeType = timeType;
    s.shape = SHAPE_LAYER;
    return s;
}

}  // namespace

TEST(SelectLayerFrames, CurrentTimeSharesOneCheckout)
{
    FrameHost host(30, 30);
    CurrentHostScope scope(host.host);
    auto list = Records({0.1f, 0.5f, 0.9f});
    LayerFrameCache cache;
    SelectLayerFrames(list, Settings(TIME_CURRENT), &host.in_data, &cache);
    // Three records with different randoms still lead to one checkout, at the host's current_time
    // of 7.
    EXPECT_EQ(host.checkoutTimes, std::vector<int32_t>{7});
    for (const DrawParticle& d : list) EXPECT_EQ(d.spriteIndex, 0);
    ReleaseLayerFrames(cache);
    EXPECT_EQ(host.checkedIn, host.checkedOut);
    EXPECT_TRUE(cache.frames.empty());
}

// Random still frames of a 1024-unit layer: t = trunc(1023 x frameRandom). Distinct times are
// fetched once each in list order and handed back in that order.
TEST(SelectLayerFrames, FetchesEachDistinctTimeOnceAndReturnsThemInOrder)
{
    FrameHost host(1024, 1024);
    CurrentHostScope scope(host.host);
    auto list = Records({512.0f / 1023.0f, 3.0f / 1023.0f, 512.0f / 1023.0f, 1.0f});
    LayerFrameCache cache;
    SelectLayerFrames(list, Settings(TIME_RANDOM_STILL), &host.in_data, &cache);
    EXPECT_EQ(host.checkoutTimes, (std::vector<int32_t>{512, 3, 1023}));
    const int32_t expected[] = {0, 1, 0, 2};
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].spriteIndex, expected[i]) << i;
    // Cache entry 1 was fetched for time 3, so red 3 shows that indices and frames line up.
    EXPECT_EQ(static_cast<uint8_t*>(cache.frames[1].data)[1], 3);
    ReleaseLayerFrames(cache);
    EXPECT_EQ(host.checkedIn, host.checkedOut);
}

// Random play-once at the effect's start with a 1024-unit layer: t = trunc(1024 x frameRandom).
// After 200 frames no more are fetched; later times take the nearest later held frame, or the latest.
TEST(ChooseLayerFrames, CapsHeldFramesAtTwoHundred)
{
    std::vector<float> randoms;
    // Dividing by 1024 is exact in a float, so the even times 0, 2, ... 398 come back without
    // rounding and fill the cache exactly.
    for (int k = 0; k < LAYER_FRAME_LIMIT; ++k) randoms.push_back((float)(2 * k) / 1024.0f);
    randoms.push_back(5.0f / 1024.0f);
    randoms.push_back(1000.0f / 1024.0f);
    randoms.push_back(4.0f / 1024.0f);
    auto list = Records(randoms);
    std::vector<int32_t> fetched;
    uint8_t pixel[4] = {255, 0, 0, 0};
    const LayerFrameFetch fetch = [&](int32_t t, PF_LayerDef* frame) {
        fetched.push_back(t);
        frame->data = pixel;
        frame->width = frame->height = 1;
        return true;
    };
    LayerFrameCache cache;
    ChooseLayerFrames(list, Settings(TIME_RANDOM_ONCE), LayerClock{7, 1, 1024, 0.0f, 1024}, fetch, &cache);
    // The record numbers and times below are written for a limit of 200 and have to change along
    // with it.
    EXPECT_EQ(fetched.size(), (size_t)LAYER_FRAME_LIMIT);
    EXPECT_EQ(fetched[3], 6);
    EXPECT_EQ(list[200].spriteIndex, 3);    // t 5 -> held 6
    EXPECT_EQ(list[201].spriteIndex, 199);  // t 1000 -> latest held, 398
    EXPECT_EQ(list[202].spriteIndex, 2);    // t 4 is held
}

// A record ends up without a frame in two ways: the host refuses the checkout, or it grants a
// layer without pixels.
TEST(SelectLayerFrames, RecordsWithoutFramesAreRetriedAndNothingStaysCheckedOut)
{
    for (const bool refuse : {true, false}) {
        FrameHost host(30, 30);
        CurrentHostScope scope(host.host);
        host.refuse = refuse;
        host.noPixels = !refuse;
        auto list = Records({0.1f, 0.1f});
        {
            // The cache ends with this block, before the logs are compared, so frames handed back
            // by its destructor count as well.
            LayerFrameCache cache;
            SelectLayerFrames(list, Settings(TIME_CURRENT), &host.in_data, &cache);
            EXPECT_TRUE(cache.frames.empty());
        }
        // Both records want the same time, yet there are two attempts: a failure is not remembered
        // for the next record.
        EXPECT_EQ(host.attempts, 2) << refuse;
        EXPECT_EQ(host.checkedIn, host.checkedOut) << refuse;
        for (const DrawParticle& d : list) EXPECT_EQ(d.spriteIndex, -1);
    }
}

TEST(SelectLayerFrames, PlayedOutRecordsFetchNothing)
{
    FrameHost host(10, 30);
    CurrentHostScope scope(host.host);
    RenderSettings s = Settings(TIME_BIRTH_ONCE);
    // At 30 units per second this is time 30, past the end of the 10-unit layer, so the host is
    // not even asked.
    s.timeSeconds = 1.0f;
    auto list = Records({0.5f});
    LayerFrameCache cache;
    SelectLayerFrames(list, s, &host.in_data, &cache);
    EXPECT_EQ(host.attempts, 0);
    EXPECT_EQ(list[0].spriteIndex, -1);
}

TEST(SelectLayerFrames, ACacheLeftUnreleasedChecksItsFramesIn)
{
    FrameHost host(30, 30);
    CurrentHostScope scope(host.host);
    auto list = Records({0.1f});
    {
        // No ReleaseLayerFrames here: leaving the block is what has to hand the frame back, while
        // the host is still current.
        LayerFrameCache cache;
        SelectLayerFrames(list, Settings(TIME_CURRENT), &host.in_data, &cache);
    }
    // Rules out the case where both logs are empty and so compare equal.
    EXPECT_EQ(host.checkedIn.size(), 1u);
    EXPECT_EQ(host.checkedIn, host.checkedOut);
}
