// `morvix ui`: a script of events edits the records, the report says what each event did,
// and the saved project holds the edits for the next render.
#include <gtest/gtest.h>
#include <sstream>
#include "app/panel/UiCommand.h"
#include "tests/PanelFixture.h"

using namespace hostapp;

namespace {

// What one run of the command leaves behind: its exit status and the text of both streams.
struct UiRun {
    int status = 0;
    std::string out, err;
};

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Two hex digits and the terminating null that snprintf writes.
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// Runs the command in this process with string streams, so that a test can parse the report and
// show the error text when the status is wrong.
UiRun RunCommand(const UiOptions& options)
{
    std::ostringstream out, err;
    UiRun run;
    run.status = RunUi(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(UiCommand, ScriptedEventsAreReportedSavedAndRenderedFrom)
{
    PanelFixture fixture;
    // The colour waits for the picker that the double click opens on the middle stop. The click at
    // x = 52 adds a stop at (52 - 4.5) / 192 = 0.247, and the drag takes it to (150 - 4.5) / 192 =
    // 0.758. In the opacity curve, (196, 4) is the end point (1, 1), dragged down to the bottom of
    // the graph at y = 118. The last two events are ones the editor doesn't handle: a click in the
    // title area and a key press.
    const std::string events = fixture.folder.Write("events.json", R"({"events": [
      {"pickColor": [0.2, 0.4, 0.6]},
      {"param": "Color Gradient", "type": "click", "at": [100, 30], "clicks": 2},
      {"param": "Color Gradient", "type": "click", "at": [52, 14]},
      {"param": "Color Gradient", "type": "drag", "at": [150, 14]},
      {"param": "Color Gradient", "type": "release"},
      {"param": "Opacity over Life", "type": "click", "at": [196, 4]},
      {"param": "Opacity over Life", "type": "drag", "at": [100, 118]},
      {"param": "Opacity over Life", "type": "cursor", "at": [100, 61]},
      {"param": "Scale over Life", "type": "click", "at": [10, 3], "area": "title"},
      {"param": "Scale over Life", "type": "keydown"}
    ]})");
    UiOptions options;
    options.projectPath = fixture.path;
    options.eventsPath = events;
    options.outputPath = (fixture.folder.dir / "panel.png").string();
    options.savePath = (fixture.folder.dir / "edited.json").string();
    options.json = true;
    options.pluginPath = MORVIX_TEST_PLUGIN;
    const UiRun run = RunCommand(options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(options.outputPath));

    const nlohmann::json report = nlohmann::json::parse(run.out);
    const nlohmann::json& gradient = report["Color Gradient"];
    ASSERT_EQ(gradient["events"].size(), 4u);
    const nlohmann::json& pick = gradient["events"][0];
    EXPECT_EQ(pick["n"], 1);  // the pickColor entry counts
    EXPECT_EQ(pick["picker"]["title"], "Pick Stop Color");
    // These are the nearest floats to 0.2, 0.4 and 0.6 at nine significant digits; comparing with
    // 0.2 itself would fail, as JSON numbers are compared as doubles.
    EXPECT_EQ(pick["picker"]["answer"], nlohmann::json::parse("[0.200000003, 0.400000006, 0.600000024]"));
    // The added stop at 0.247 goes in between the stops at 0 and 0.5, so it has index 1.
    EXPECT_EQ(gradient["events"][1]["dragIndex"], 1);
    EXPECT_EQ(gradient["events"][2]["dragIndex"], 2);  // the new stop passed cyan at 0.5
    EXPECT_EQ(gradient["events"][3]["handled"], false);
    EXPECT_EQ(gradient["record"]["stops"].size(), 4u);
    EXPECT_EQ(gradient["record"]["selected"], 2);
    // Two digits a byte: the record is 140 bytes long.
    EXPECT_EQ(gradient["hex"].get<std::string>().size(), 280u);
    const nlohmann::json& opacity = report["Opacity over Life"];
    EXPECT_EQ(opacity["events"][2]["cursor"], PF_Cursor_CROSSHAIRS);
    // The drag went to x = 100, yet the point stays at x = 1, because an end point moves in value
    // alone: 1 - (118 - 4) / 114 = 0.
    EXPECT_EQ(opacity["record"]["points"][1], nlohmann::json::parse("[1, 0]"));
    EXPECT_EQ(report["Scale over Life"]["events"][0]["handled"], false);
    EXPECT_EQ(report["Scale over Life"]["events"][1]["cursor"], nullptr);

    // The saved project renders from the edited records.
    Host host;
    StartTestPlugin(host);
    // A second session, loaded from the saved file, has to give the same bytes as the report; this
    // shows that writing and reading the project loses nothing of the records.
    ProjectSession saved(host, LoadProject(options.savePath), {});
    ControlPanel panel(saved, 0.0);
    EXPECT_EQ(Hex(RecordBytesAt(panel, PARAM_COLOR_GRADIENT)), gradient["hex"]);
    EXPECT_EQ(Hex(RecordBytesAt(panel, PARAM_OPACITY_OVER_LIFE)), opacity["hex"]);
}

// With keys, an edit becomes the key at the panel's time: a new key between two, or the key
// that is there already.
TEST(UiCommand, AnEditOfAKeyedRecordIsAKeyAtThePanelsTime)
{
    // The first key is a flat line at 0, the second a flat line at 1.
    PanelFixture fixture(R"(, "Opacity over Life": {"keys": [[0, {"points": [[0, 0], [1, 0]]}], [1, {"points": [[0, 1], [1, 1]]}]]})");
    // No key lies at 0.5 s, so the edit there inserts one; at 1 s the edit has to replace the key
    // that exists.
    for (const double seconds : {0.5, 1.0}) {
        ControlPanel panel(*fixture.session, seconds);
        // Resetting first gives the flat line at 1 at both times, whatever the keys held there, so
        // the second click must lead to the same three points in both.
        ControlEvent reset;
        reset.index = PARAM_OPACITY_OVER_LIFE;
        reset.x = 170;
        reset.y = 128;
        ASSERT_TRUE(SendControlEvent(panel, reset).changed);
        ControlEvent lower;
        lower.index = PARAM_OPACITY_OVER_LIFE;
        // The click adds the point x = (100 - 4) / 192 = 0.5, y = 1 - (61 - 4) / 114 = 0.5.
        lower.x = 100;
        lower.y = 61;
        ASSERT_EQ(SendControlEvent(panel, lower).dragIndex, 1);
    }
    const nlohmann::json& keys = fixture.session->project.params["Opacity over Life"]["keys"];
    ASSERT_EQ(keys.size(), 3u);
    // The key at 0 s was not edited and must keep its two points.
    EXPECT_EQ(keys[0][1], nlohmann::json::parse(R"({"points": [[0, 0], [1, 0]]})"));
    for (size_t k : {1u, 2u}) {
        EXPECT_EQ(keys[k][0], k == 1 ? 0.5 : 1.0);
        EXPECT_EQ(keys[k][1], nlohmann::json::parse(R"({"points": [[0, 1], [0.5, 0.5], [1, 1]]})")) << k;
    }
    // The value between the keys follows the new key.
    ControlPanel quarter(*fixture.session, 0.75);
    // 0.75 s lies between the edited keys, which have three points each; the record made there
    // must have three as well, not the two of the first key.
    const std::vector<uint8_t> between = RecordBytesAt(quarter, PARAM_OPACITY_OVER_LIFE);
    CurveRecord curve{};
    std::memcpy(&curve, between.data(), sizeof curve);
    EXPECT_EQ(curve.count, 3);
}

TEST(UiCommand, ABadScriptNamesTheEntryAndWritesNothing)
{
    PanelFixture fixture;
    UiOptions options;
    options.projectPath = fixture.path;
    options.outputPath = (fixture.folder.dir / "panel.png").string();
    options.pluginPath = MORVIX_TEST_PLUGIN;
    // Each script has one mistake: a parameter without an editor, an unknown event type, a click
    // without a position, and a colour component above 1. The message is a part of the expected
    // error text, including the index of the entry.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {R"({"events": [{"param": "Size", "type": "click", "at": [1, 1]}]})", "events[0].param: this parameter has no control"},
        {R"({"events": [{"param": "Color Gradient", "type": "tap", "at": [1, 1]}]})", "events[0].type: expected one of"},
        {R"({"events": [{"param": "Color Gradient", "type": "click"}]})", "events[0]: expected \"at\""},
        {R"({"events": [{"pickColor": [2, 0, 0]}]})", "events[0].pickColor[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        options.eventsPath = fixture.folder.Write("bad.json", c.script);
        const UiRun run = RunCommand(options);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The cases share one output path, so a picture written for one bad script would also fail
        // the cases after it.
        EXPECT_FALSE(std::filesystem::exists(options.outputPath));
    }
}

}  // namespace
