/*
 * Presses the button that creates the control nulls, on a host inside the test, and checks what
 * the project holds afterwards. PressFixture writes a project, starts the plug-in and binds a
 * session; its helpers read back the null layers, the expressions of the eighteen placement
 * parameters and the values a render would get. Other tests move the nulls, save and reload, make
 * host calls fail, withhold suites or go through the press command. Expected expressions are built
 * from the null names and the suffixes, whose order has to match that of the parameter indices.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include "app/cli/ParticlesCommand.h"
#include "app/hosting/HostError.h"
#include "app/press/PressButton.h"
#include "app/press/PressCommand.h"
#include "app/project/FrameCall.h"
#include "app/project/ProjectEdits.h"
#include "app/project/ProjectSave.h"
#include "params/ParamIndex.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// These names serve both to find the layers and as the text quoted inside the expressions.
const char* const A_NULL = "Morvix A Ctrl";
const char* const B_NULL = "Morvix B Ctrl";

// The nine texts each group gets, after thisComp.layer("<null>").
const char* const SUFFIXES[9] = {
    ".transform.position[0] - thisComp.width/2", ".transform.position[1] - thisComp.height/2",
    ".transform.position[2]", ".transform.xRotation", ".transform.yRotation", ".transform.zRotation",
    ".transform.scale[0]", ".transform.scale[1]", ".transform.scale[2]",
};

// A 1920 x 1080 composition whose particles leave a small solid A for a solid B.
std::string PlatesProject(const std::string& params = "")
{
    // The extra parameters are appended right after the value of Transform, so the text must be
    // empty or begin with a comma.
    return R"json({
  "composition": {"width": 1920, "height": 1080, "frameRate": 30, "duration": 2},
  "layers": [{"name": "A", "solid": [1, 0.5, 0, 1], "width": 40, "height": 30},
             {"name": "B", "solid": [0, 0.5, 1, 1], "width": 30, "height": 40}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Density": 300, "Transform": 40)json" +
           params + R"json(}}
})json";
}

struct PressFixture {
    ProjectFolder folder;
    std::string path;
    Host host;
    // Declared last and so destroyed first, while the host and the folder it works with still
    // exist.
    std::unique_ptr<ProjectSession> session;

    explicit PressFixture(const std::function<void(Host&)>& beforeStart = {})
    {
        path = folder.Write("plates.json", PlatesProject());
        // Runs before the plug-in starts, for settings that must already hold during its setup,
        // such as behaving as Premiere. Faults meant for the press alone are set after
        // construction.
        if (beforeStart) beforeStart(host);
        StartTestPlugin(host);
        session = std::make_unique<ProjectSession>(host, LoadProject(path), std::vector<ParamOverride>{});
    }

    // Returns the changes made, as texts; an empty list means that the press did nothing.
    std::vector<std::string> Press() { return PressButton(*session, PARAM_CONTROL_NULLS); }

    // Keeps the order of the project's layers, topmost first, so tests can check the stacking as
    // well as the names.
    std::vector<std::string> NullNames() const
    {
        std::vector<std::string> names;
        for (const ProjectLayer& layer : session->project.layers)
            if (layer.kind == "null") names.push_back(layer.name);
        return names;
    }

    // The expression of each of the eighteen placement parameters, "" where it has none.
    std::vector<std::string> Expressions() const
    {
        std::vector<std::string> texts;
        // Relies on the indices being contiguous, nine for A followed by nine for B.
        for (int index = PARAM_A_POSITION_X; index <= PARAM_B_THICKNESS; ++index) {
            const ParamTrack* track = FindTrack(*session, index);
            texts.push_back(track ? track->expression.text : "");
        }
        return texts;
    }

    // The parameters' values at a frame, as a render would be handed them.
    std::vector<double> SlidersAt(A_long frame) const
    {
        FrameCall call(*session, FrameTime(*session, frame), RenderOptions{});
        std::vector<double> values;
        for (int index = PARAM_A_POSITION_X; index <= PARAM_B_THICKNESS; ++index) {
            const PF_ParamDef& p = call.values[(size_t)index];
            // Angles are fixed point with 16 fraction bits: 30 degrees is stored as 1966080, and
            // dividing by 65536 gives 30 again. The other parameters hold plain floating point.
            values.push_back(p.param_type == PF_Param_ANGLE ? p.u.ad.value / 65536.0 : p.u.fs_d.value);
        }
        return values;
    }
};

// A group that is not linked still adds nine empty texts, so the list lines up with Expressions()
// in every case.
std::vector<std::string> ExpectedExpressions(bool a, bool b)
{
    std::vector<std::string> texts;
    // The loop walks the same two constants, so comparing the pointers is enough to tell A from B.
    for (const char* null : {A_NULL, B_NULL})
        for (const char* suffix : SUFFIXES)
            texts.push_back((null == A_NULL ? a : b) ? std::string("thisComp.layer(\"") + null + "\")" + suffix : "");
    return texts;
}

// The name must be one the project has, since the index found is used directly. The reference
// leads into the session's layers, so take it anew after a change to them.
const nlohmann::json& NullEntry(const PressFixture& f, const std::string& name)
{
    return f.session->project.layers[(size_t)FindLayer(f.session->project, name)].entry;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The press makes two 3D nulls at the centre, B on top, and links the eighteen parameters; the
// sliders then read the nulls' offsets (0), angles (0) and scales (100 %).
TEST(CreateNulls, TwoNullsAtTheCentreDriveTheEighteenParameters)
{
    PressFixture f;
    f.Press();
    EXPECT_EQ(f.NullNames(), (std::vector<std::string>{B_NULL, A_NULL}));
    for (const char* name : {A_NULL, B_NULL}) {
        EXPECT_EQ(NullEntry(f, name)["threeD"], true) << name;
        EXPECT_EQ(NullEntry(f, name)["transform"]["position"], nlohmann::json({960, 540, 0})) << name;
    }
    EXPECT_EQ(f.Expressions(), ExpectedExpressions(true, true));
    // At the centre the offsets cancel: 960 - 1920/2 and 540 - 1080/2 are both 0. Scales are
    // percentages, hence 100.
    const std::vector<double> group = {0, 0, 0, 0, 0, 0, 100, 100, 100};
    std::vector<double> both = group;
    both.insert(both.end(), group.begin(), group.end());
    EXPECT_EQ(f.SlidersAt(0), both);
    // The effect layer and the layer parameters still name the same layers below the new nulls.
    EXPECT_EQ(f.session->project.layers[(size_t)f.session->project.effectLayer].kind, "solid");
    // Two layers added on top push the others down by two places, so the stored layer index must
    // have moved along.
    EXPECT_EQ(LayerParamAt(*f.session, PARAM_SOURCE_LAYER, 0.0), FindLayer(f.session->project, "A"));
}

// Moving, turning and scaling the null (here by keys in the saved project) moves the plane with it.
TEST(CreateNulls, MovingTheNullsDrivesThePlanesAtEveryFrame)
{
    PressFixture f;
    f.Press();
    // Works on the JSON form of the pressed project, so the expressions also have to survive being
    // saved and loaded.
    nlohmann::json document = ProjectDocument(f.session->project, f.folder.dir.string());
    for (nlohmann::json& layer : document["layers"]) {
        if (layer["name"] != A_NULL) continue;
        // Keys are a time in seconds and a value. The null moves from x 960 to 1060 within 1 s,
        // which is frame 30, where the slider must read 1060 - 960 = 100.
        layer["transform"]["position"] = {{"keys", {{0, {960, 540, 0}}, {1, {1060, 540, 0}}}}};
        layer["transform"]["scale"] = {100, 100, 50};
        layer["transform"]["yRotation"] = 30;
    }
    const std::string moved = f.folder.Write("moved.json", document.dump());
    ProjectSession session(f.host, LoadProject(moved), {});
    FrameCall start(session, FrameTime(session, 0), RenderOptions{});
    FrameCall later(session, FrameTime(session, 30), RenderOptions{});
    EXPECT_EQ(start.values[PARAM_A_POSITION_X].u.fs_d.value, 0.0);
    EXPECT_EQ(later.values[PARAM_A_POSITION_X].u.fs_d.value, 100.0);
    // Thickness follows the third scale component, the one set to 50.
    EXPECT_EQ(later.values[PARAM_A_THICKNESS].u.fs_d.value, 50.0);
    EXPECT_EQ(later.values[PARAM_A_ROTATION_Y].u.ad.value, 30 * 65536);
    // The B null was not edited, so its group must stay at rest.
    EXPECT_EQ(later.values[PARAM_B_POSITION_X].u.fs_d.value, 0.0);
}

// Every press makes two more nulls; the expressions name the topmost, the newest.
TEST(CreateNulls, ASecondPressMakesFourNulls)
{
    PressFixture f;
    f.Press();
    SetTransformValue(*f.session, FindLayer(f.session->project, A_NULL), TRANSFORM_POSITION, {1000, 540, 0});
    // 1000 - 1920/2 = 40 shows that the first pair of nulls is in control before the second press.
    EXPECT_EQ(f.SlidersAt(0)[0], 40.0);
    f.Press();
    EXPECT_EQ(f.NullNames(), (std::vector<std::string>{B_NULL, A_NULL, B_NULL, A_NULL}));
    EXPECT_EQ(f.Expressions(), ExpectedExpressions(true, true));
    // The expression texts are the same as before, but the name now finds the new null at the
    // centre, so the slider falls back to 0.
    EXPECT_EQ(f.SlidersAt(0)[0], 0.0);
    // Saved, the four nulls load again.
    SaveProject(f.session->project, f.path);
    const Project saved = LoadProject(f.path);
    EXPECT_EQ(std::count_if(saved.layers.begin(), saved.layers.end(), [](const ProjectLayer& l) { return l.kind == "null"; }), 4);
}

// The button works around every failure of the host's calls: what can still be made is made,
// and nothing is left borrowed (the host fails any command that leaves something out).
TEST(CreateNulls, EveryFailingHostCallIsSurvived)
{
    struct Case {
        const char* call;
        // Narrows the fault to one layer or stream; an empty subject hits each use of the call.
        const char* subject;
        CallFault fault;
        std::vector<std::string> nulls;  // top first
        bool aLinked, bLinked;
        nlohmann::json position;  // of the topmost null, where there is one (null: left at its default)
        bool threeD;
    };
    const nlohmann::json centre = {960, 540, 0}, origin = {0, 0, 0}, unset;
    // Without the effect's layer, its composition or the effect itself nothing is made. Without
    // the composition's size the nulls are still made and linked, but sit at the origin. A failed
    // null costs its own group alone, and a failed flag or position costs just that property.
    const Case cases[] = {
        {"AEGP_CreateNullInComp", A_NULL, CallFault::FAIL, {B_NULL}, false, true, centre, true},
        {"AEGP_CreateNullInComp", A_NULL, CallFault::YIELD_NOTHING, {B_NULL}, false, true, centre, true},
        {"AEGP_GetEffectLayer", "", CallFault::FAIL, {}, false, false, unset, false},
        {"AEGP_GetEffectLayer", "", CallFault::YIELD_NOTHING, {}, false, false, unset, false},
        {"AEGP_GetLayerParentComp", "", CallFault::FAIL, {}, false, false, unset, false},
        {"AEGP_GetNewEffectForEffect", "", CallFault::YIELD_NOTHING, {}, false, false, unset, false},
        {"AEGP_GetItemFromComp", "", CallFault::FAIL, {B_NULL, A_NULL}, true, true, origin, true},
        {"AEGP_GetItemDimensions", "", CallFault::FAIL, {B_NULL, A_NULL}, true, true, origin, true},
        {"AEGP_SetLayerFlag", B_NULL, CallFault::FAIL, {B_NULL, A_NULL}, true, true, centre, false},
        {"AEGP_GetNewLayerStream", B_NULL, CallFault::YIELD_NOTHING, {B_NULL, A_NULL}, true, true, unset, true},
        {"AEGP_SetStreamValue", "layer \"Morvix B Ctrl\" position", CallFault::FAIL, {B_NULL, A_NULL}, true, true, unset, true},
        {"AEGP_SetExpressionState", "", CallFault::FAIL, {B_NULL, A_NULL}, true, true, centre, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.subject);
        PressFixture f;
        // Set after the fixture has started the plug-in, so the faults strike the press and not
        // the setup.
        f.host.faults.callFault = [&c](const std::string& call, const std::string& subject) {
            return call == c.call && (!*c.subject || subject == c.subject) ? c.fault : CallFault::NONE;
        };
        EXPECT_NO_THROW(f.Press());
        EXPECT_EQ(f.NullNames(), c.nulls);
        EXPECT_EQ(f.Expressions(), ExpectedExpressions(c.aLinked, c.bLinked));
        // With no null made there is no topmost entry to look at.
        if (c.nulls.empty()) continue;
        const nlohmann::json& top = NullEntry(f, c.nulls[0]);
        // A null whose position was not set has no transform entry, which is compared as a JSON
        // null.
        EXPECT_EQ(top.contains("transform") ? top["transform"]["position"] : unset, c.position);
        EXPECT_EQ(top.value("threeD", false), c.threeD);
    }

    // One stream refused or one expression refused leaves just that parameter unlinked.
    for (const char* call : {"AEGP_GetNewEffectStreamByIndex", "AEGP_SetExpression"}) {
        PressFixture f;
        f.host.faults.callFault = [call](const std::string& name, const std::string& subject) {
            // The two calls describe the same parameter differently, one by its bare index and the
            // other with a word in front.
            return name == call && (subject == "70" || subject == "parameter 70") ? CallFault::FAIL : CallFault::NONE;
        };
        f.Press();
        std::vector<std::string> expected = ExpectedExpressions(true, true);
        // The distance from the first parameter of the group is the place in the list.
        expected[PARAM_A_ROTATION_X - PARAM_A_POSITION_X] = "";
        EXPECT_EQ(f.Expressions(), expected) << call;
    }
}

// Under the video editor, without a plug-in id, or without a suite, the press makes nothing.
TEST(CreateNulls, PremiereNoPluginIdAndMissingSuites)
{
    // Here the press must return quietly with no changes. Both conditions are set before the
    // start, since the plug-in obtains its id during setup.
    PressFixture premiere([](Host& host) { BehaveAsPremiere(host); });
    EXPECT_TRUE(premiere.Press().empty());
    PressFixture noId([](Host& host) { host.faults.withheldSuites.insert(kAEGPUtilitySuite); });
    EXPECT_TRUE(noId.Press().empty());
    for (const char* suite : {kAEGPPFInterfaceSuite, kAEGPLayerSuite, kAEGPCompSuite, kAEGPStreamSuite, kAEGPItemSuite,
                              kAEGPEffectSuite}) {
        SCOPED_TRACE(suite);
        PressFixture f;
        // Withheld after the start, so the plug-in has its id and the press gets as far as asking
        // for the suite. That must end in a HostError, with no change made and no handle left
        // borrowed.
        f.host.faults.withheldSuites.insert(suite);
        try {
            f.Press();
            ADD_FAILURE() << "the press succeeded";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find("error 516"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(f.session->changes.empty());
        EXPECT_TRUE(Outstanding(f.host).empty());
    }
}

// The particles of a pressed project whose null A moved by (100, -40, 0) and was Z-scaled to 50 %
// are those of the project with the three sliders set directly.
TEST(CreateNulls, AMovedNullGivesTheParticlesOfTheSlidersSetDirectly)
{
    ProjectFolder folder;
    const std::string plain = folder.Write("plain.json", PlatesProject());
    const std::string pressed = (folder.dir / "pressed.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunPress(PressOptions{plain, "A/B Control Nulls", pressed, MORVIX_TEST_PLUGIN}, out, err), 0) << err.str();
    nlohmann::json document = nlohmann::json::parse(ReadText(pressed));
    // The position is the centre plus (100, -40, 0), which the expressions turn into sliders of
    // 100 and -40; the third scale gives a thickness of 50. The direct project sets these same
    // three values.
    for (nlohmann::json& layer : document["layers"])
        if (layer["name"] == A_NULL) layer["transform"] = {{"position", {1060, 500, 0}}, {"scale", {100, 100, 50}}};
    folder.Write("pressed.json", document.dump());
    const std::string direct =
        folder.Write("direct.json", PlatesProject(R"(, "A Position X": 100, "A Position Y": -40, "A Thickness": 50)"));

    // Gives the particles of frame 10 as CSV text, so that projects can be compared by comparing
    // strings.
    auto particles = [](const std::string& project) {
        ParticlesOptions options;
        options.projectPath = project;
        options.pluginPath = MORVIX_TEST_PLUGIN;
        options.frame = 10;
        std::ostringstream csv, errors;
        EXPECT_EQ(RunParticles(options, csv, errors), 0) << errors.str();
        return csv.str();
    };
    const std::string fromNulls = particles(pressed);
    EXPECT_EQ(fromNulls, particles(direct));
    // Guards against an equality that holds merely because the edit had no effect.
    EXPECT_NE(fromNulls, particles(plain));
}

// `morvix press` prints the changes, and names the buttons when given something else.
TEST(CreateNulls, PressCommandPrintsTheChanges)
{
    ProjectFolder folder;
    const std::string path = folder.Write("plates.json", PlatesProject());
    std::ostringstream out, err;
    // A button can be given by its index after a "#" as well as by its name. The empty third field
    // means that no project is to be saved.
    ASSERT_EQ(RunPress(PressOptions{path, "#86", "", MORVIX_TEST_PLUGIN}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("added the null layer \"Morvix A Ctrl\" on top\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"B Thickness\": expression set to thisComp.layer(\"Morvix B Ctrl\").transform.scale[2]\n"),
              std::string::npos);
    // Without an output path the changes are printed and the project file keeps its text.
    EXPECT_EQ(ReadText(path), PlatesProject());

    std::ostringstream none, why;
    // A parameter that exists but is no button; the message has to list those that are.
    EXPECT_EQ(RunPress(PressOptions{path, "Transform", "", MORVIX_TEST_PLUGIN}, none, why), 1);
    EXPECT_NE(why.str().find("not a button; the buttons are \"A/B Control Nulls\""), std::string::npos) << why.str();
}

// A project saved into another folder still finds its images.
TEST(CreateNulls, SavedElsewhereTheImagesAreStillFound)
{
    ProjectFolder folder;
    folder.WriteImage<uint8_t>("dot.png", 1, 1, 4, OIIO::TypeDesc::UINT8, {255, 255, 255, 255});
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 64, "height": 64},
        "layers": [{"name": "Dot", "source": "dot.png"}], "effect": {"layer": "Dot"}})");
    Host host;
    StartTestPlugin(host);
    ProjectSession session(host, LoadProject(path), {});
    PressButton(session, PARAM_CONTROL_NULLS);
    // One folder deeper than the image, so the relative path has to be rewritten from "dot.png" to
    // "../dot.png".
    const std::string elsewhere = (folder.dir / "saved" / "p.json").string();
    SaveProject(session.project, elsewhere);
    const Project saved = LoadProject(elsewhere);
    EXPECT_EQ(saved.layers[(size_t)FindLayer(saved, "Dot")].entry["source"], "../dot.png");
    // The image layer and the two nulls.
    EXPECT_EQ(saved.layers.size(), 3u);
}
