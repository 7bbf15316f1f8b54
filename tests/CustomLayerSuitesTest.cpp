/*
 * Asks the host's project suites which layer a custom layer parameter shows at a given frame and
 * how long that layer's source lasts. DurationProject writes a small project to disk and opens a
 * session on it; AskAt then goes from effect to stream, layer id, layer and source item, and gives
 * back what it acquired. The host's ledger records what is still held, so the tests can check both
 * the answers and the clean-up.
 */
#include <gtest/gtest.h>
#include "app/customlayer/CustomLayerSuites.h"
#include "app/hosting/HostServices.h"
#include "app/hosting/Ledger.h"
#include "app/output/RenderHost.h"
#include "app/project/FrameCall.h"
#include "app/project/ProjectSession.h"
#include "params/ParamIndex.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// A 30 frames-per-second composition of 10 s; "Custom Layer" shows the 3-frame sequence and,
// from 1 s on, the still.
struct DurationProject {
    // Members are destroyed in reverse order, so the session goes before the host it was made with
    // and the folder its images were written to.
    ProjectFolder folder;
    Host host;
    std::unique_ptr<ProjectSession> session;

    DurationProject()
    {
        const std::vector<uint8_t> pixel = {255, 0, 0, 255};
        for (const char* name : {"s_0000.png", "s_0001.png", "s_0002.png", "still.png"})
            folder.WriteImage(name, 1, 1, 4, OIIO::TypeDesc::UINT8, pixel);
        // The sequence runs at 15 frames per second inside a composition at 30, so a length worked
        // out with the wrong rate shows up: 3 frames last 0.2 s, not 0.1 s.
        const std::string path = folder.Write("d.json", R"json({
  "composition": {"width": 8, "height": 8, "frameRate": 30, "duration": 10},
  "layers": [{"name": "Seq", "source": "s_%04d.png", "frameRate": 15}, {"name": "Still", "source": "still.png"}],
  "effect": {"params": {"Custom Layer": {"keys": [[0, "Seq"], [1, "Still"]]}}}
})json");
        StartTestPlugin(host);
        session = std::make_unique<ProjectSession>(host, LoadProject(path), std::vector<ParamOverride>{});
        PrepareRenderHost(*session);
    }

    // The cast is unchecked, so Suite must be the type that belongs to this name and version. A
    // failed acquire is reported but does not end the test. Each acquire needs a matching release,
    // which AskAt makes at its end.
    template <typename Suite>
    const Suite* Acquire(const char* name, A_long version)
    {
        const void* suite = nullptr;
        EXPECT_EQ(host.basicSuite.AcquireSuite(name, version, &suite), kSPNoError) << name;
        return static_cast<const Suite*>(suite);
    }
};

struct Answer {
    AEGP_LayerIDVal id = 0;
    A_Time duration{};
};

// Walks the project suites the way the effect asks for the custom layer's length; the stream
// is disposed only when asked to.
Answer AskAt(DurationProject& p, A_long frame, bool disposeStream)
{
    FrameCall call(*p.session, FrameTime(*p.session, frame), RenderOptions{});
    CurrentHostScope scope(p.host);
    auto* pf = p.Acquire<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    auto* streams = p.Acquire<AEGP_StreamSuite11>(kAEGPStreamSuite, kAEGPStreamSuiteVersion11);
    auto* layers = p.Acquire<AEGP_LayerSuite15>(kAEGPLayerSuite, kAEGPLayerSuiteVersion15);
    auto* items = p.Acquire<AEGP_ItemSuite14>(kAEGPItemSuite, kAEGPItemSuiteVersion14);
    auto* effects = p.Acquire<AEGP_EffectSuite4>(kAEGPEffectSuite, kAEGPEffectSuiteVersion4);
    PF_ProgPtr ref = call.inData.effect_ref;
    Answer answer;
    AEGP_EffectRefH effect = nullptr;
    EXPECT_EQ(pf->AEGP_GetNewEffectForEffect(1, ref, &effect), A_Err_NONE);
    AEGP_StreamRefH stream = nullptr;
    EXPECT_EQ(streams->AEGP_GetNewEffectStreamByIndex(1, effect, PARAM_CUSTOM_LAYER, &stream), A_Err_NONE);
    // The refusal must leave the handle from the call before in place, because the value is read
    // through it below.
    EXPECT_NE(streams->AEGP_GetNewEffectStreamByIndex(1, effect, PARAM_SHAPE, &stream), A_Err_NONE);  // popups have none
    // The time comes from the frame call, so the frame decides which key applies: frame 45 is at
    // 1.5 s, past the key at 1 s, and gives the still.
    A_Time now{call.inData.current_time, call.inData.time_scale};
    AEGP_StreamValue2 value{};
    EXPECT_EQ(streams->AEGP_GetNewStreamValue(1, stream, AEGP_LTimeMode_CompTime, &now, true, &value), A_Err_NONE);
    // Copied out now because the value is disposed of before the function returns.
    answer.id = value.val.layer_id;
    AEGP_LayerH effectLayer = nullptr, custom = nullptr;
    AEGP_CompH comp = nullptr;
    AEGP_ItemH item = nullptr;
    EXPECT_EQ(pf->AEGP_GetEffectLayer(ref, &effectLayer), A_Err_NONE);
    EXPECT_EQ(layers->AEGP_GetLayerParentComp(effectLayer, &comp), A_Err_NONE);
    // The project has two layers, so id 99 must be refused rather than answered with some other
    // layer.
    EXPECT_NE(layers->AEGP_GetLayerFromLayerID(comp, 99, &custom), A_Err_NONE);
    EXPECT_EQ(layers->AEGP_GetLayerFromLayerID(comp, answer.id, &custom), A_Err_NONE);
    EXPECT_EQ(layers->AEGP_GetLayerSourceItem(custom, &item), A_Err_NONE);
    EXPECT_EQ(items->AEGP_GetItemDuration(item, &answer.duration), A_Err_NONE);
    streams->AEGP_DisposeStreamValue(&value);
    if (disposeStream) streams->AEGP_DisposeStream(stream);
    effects->AEGP_DisposeEffect(effect);
    // Mirrors the acquires above. A suite added there must be added here too, or it would stay on
    // the ledger and break the tests that count what is left.
    const std::pair<const char*, A_long> acquired[] = {
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1}, {kAEGPStreamSuite, kAEGPStreamSuiteVersion11},
        {kAEGPLayerSuite, kAEGPLayerSuiteVersion15},            {kAEGPItemSuite, kAEGPItemSuiteVersion14},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion4}};
    for (const auto& [name, version] : acquired) p.host.basicSuite.ReleaseSuite(name, version);
    return answer;
}

// The casts avoid integer division, which would turn 3 / 15 into 0. An answer that was never
// filled in is 0 / 0, which is not a number and so fails the comparison.
double Seconds(const A_Time& t) { return (double)t.value / (double)t.scale; }

}  // namespace

// Layer ids follow the layer parameter over time; a sequence lasts its frames at its own rate,
// a still as long as the composition.
TEST(CustomLayerSuites, AnswerTheLayerAndItsLength)
{
    DurationProject p;
    const Answer seq = AskAt(p, 0, true);
    EXPECT_EQ(seq.id, 1);
    EXPECT_DOUBLE_EQ(Seconds(seq.duration), 3.0 / 15.0);
    EXPECT_TRUE(Outstanding(p.host).empty());
    const Answer still = AskAt(p, 45, true);
    EXPECT_EQ(still.id, 2);
    EXPECT_DOUBLE_EQ(Seconds(still.duration), 10.0);
}

TEST(CustomLayerSuites, TheLedgerReportsAStreamLeftUndisposed)
{
    DurationProject p;
    AskAt(p, 0, false);
    const std::vector<std::string> left = Outstanding(p.host);
    // Exactly one entry shows that the value, the effect and the suites were given back and only
    // the stream was not; it also guards the access to left[0].
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("effect parameter 33"), std::string::npos) << left[0];
}
