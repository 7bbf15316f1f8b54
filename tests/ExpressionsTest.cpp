/*
 * Tests expressions and eased keys from project text to parameter value. A small project is
 * written to a temporary folder, loaded into a session with an expression engine, and its
 * parameters are evaluated at chosen times. The cases cover values, error messages, isolation
 * between evaluations and a render that must stop before writing; the last two tests check the
 * easing curve by itself and then through whole frames.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include "app/expressions/ExpressionEngine.h"
#include "app/expressions/ProjectExpressions.h"
#include "app/output/RenderCommand.h"
#include "app/project/FrameCall.h"
#include "app/project/Keys.h"
#include "app/project/ProjectError.h"
#include "params/ParamIndex.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// A 1920 x 1080 composition of 2 s at 30 fps with a solid and four nulls for expressions to read.
std::string ExpressionProject(const std::string& params)
{
    // params is pasted in as it stands and must be the text of a JSON object. "Loop" reads itself
    // and "Bad" doesn't parse, but both fail only when an expression reads them, so the other
    // cases can share this project.
    return R"json({
  "composition": {"width": 1920, "height": 1080, "frameRate": 30, "duration": 2},
  "layers": [
    {"name": "N", "null": true, "transform": {"position": {"expression": "[960 + 20 * time, 540, 0]"},
                                              "xRotation": {"keys": [[0, 0, "ease"], [1, 90]]}, "zRotation": 45}},
    {"name": "Loop", "null": true, "transform": {"xRotation": {"expression": "thisComp.layer(\"Loop\").transform.xRotation"}}},
    {"name": "Bad", "null": true, "transform": {"yRotation": {"expression": "oops("}}},
    {"name": "Plate", "solid": [1, 1, 1, 1]}
  ],
  "effect": {"params": )json" + params + R"json(}
})json";
}

struct ExpressionFixture {
    ProjectFolder folder;
    Host host;

    ExpressionFixture() { StartTestPlugin(host); }

    std::unique_ptr<ProjectSession> Load(const std::string& params)
    {
        auto session = std::make_unique<ProjectSession>(host, LoadProject(folder.Write("e.json", ExpressionProject(params))),
                                                        std::vector<ParamOverride>{});
        // The engine has to be attached before anything is evaluated. The short limit keeps the
        // endless-loop case brief, and its 300 ms appears in the expected message.
        session->expressions = std::make_unique<ExpressionEngine>(std::chrono::milliseconds(300));
        return session;
    }

    // "Scatter" (a slider from -100 to 200) with the expression over its own value of 3, at a time.
    double Scatter(const std::string& expression, double seconds = 0.5)
    {
        // Going through the JSON library escapes the quotes inside the expression. Each call loads
        // a new session, so results from separate calls share no engine.
        auto session = Load(nlohmann::json{{"Scatter", {{"expression", expression}, {"value", 3}}}}.dump());
        return ParamNumberAt(*session, *FindTrack(*session, PARAM_SCATTER), seconds);
    }
};

}  // namespace

TEST(Expressions, GoodTextsGiveTheirValues)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Evaluated at 0.5 s with a value of 3. For instance, 1920 / 20 + 1080 / 1080 = 97, and a
    // duration of 2 s x 10 plus 30 frames of 1/30 s gives 21. The scale case reads the default 100
    // for a layer that sets none, plus 45.
    const Case cases[] = {
        {"time * 10", 5},
        {"value + 1", 4},
        {"thisComp.width / 20 + thisComp.height / 1080", 97},
        {"thisComp.duration * 10 + thisComp.frameDuration * 30", 21},
        {"var x = 2; x * x", 4},
        {"Math.max(1, 2) + Math.sqrt(16) + Math.round(Math.PI)", 9},
        {"thisComp.layer(\"N\").transform.position[0] - 900", 70},  // N's own expression: 960 + 20 x 0.5
        {"thisComp.layer(\"N\").transform.scale[2] + thisComp.layer(\"N\").transform.zRotation", 145},
        {"thisComp.layer(\"N\").transform.xRotation", 90 * 0.375},  // eased out of its first key, linear into the next
        {"thisComp.width / 2 - thisComp.height", -100},             // -120, held to the slider's range
        {"1e9", 200},
    };
    ExpressionFixture f;
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(f.Scatter(c.text), c.expected) << c.text;
}

// A failing expression names the parameter, the frame and the engine's message.
TEST(Expressions, BadTextsNameTheParameterTheFrameAndTheEnginesMessage)
{
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"1 +", {"SyntaxError"}},
        {"nothing * 2", {"ReferenceError", "nothing"}},
        {"thisComp.layer(\"Nobody\").transform.xRotation", {"no layer is named \"Nobody\""}},
        {"thisComp.layer(\"Plate\").transform.xRotation", {"\"Plate\" has no transform"}},
        {"thisComp.layer(3)", {"expects a layer's name"}},
        {"thisComp.layer(\"N\").transform.position", {"the result is array", "expected a number"}},
        {"'abc'", {"string \"abc\"", "expected a number"}},
        {"0 / 0", {"finite"}},
        {"while (true) {}", {"RangeError", "time limit of 300 ms"}},
        {"thisComp.layer(\"Loop\").transform.xRotation", {"layer \"Loop\" transform.xRotation", "reads its own value"}},
        {"thisComp.layer(\"Bad\").transform.yRotation", {"layer \"Bad\" transform.yRotation", "SyntaxError"}},
    };
    ExpressionFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            f.Scatter(c.text);
            ADD_FAILURE() << "no error";
        } catch (const ProjectError& e) {
            const std::string message = e.what();
            // At 30 fps, 0.5 s is frame 15. The prefix names Scatter even when the failing text
            // belongs to a layer it reads; the layer's own property then has to follow in the
            // message.
            EXPECT_NE(message.find("effect.params.Scatter: the expression failed at frame 15 (0.5 s): "), std::string::npos)
                << message;
            for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
}

// Angles are seen and given in degrees; an expression can be switched off; each evaluation starts
// afresh, and Math.random depends on the property and the time alone.
TEST(Expressions, AnglesSwitchesIsolationAndRandomness)
{
    ExpressionFixture f;
    auto session = f.Load(R"({"Swirl Angle": {"expression": "value * 2", "value": 45},
                              "Transform": {"expression": "time", "expressionEnabled": false, "value": 7}})");
    // Evaluated at time 0, where the switched-off expression would give 0; the stored 7 shows that
    // it was not run.
    FrameCall call(*session, 0, RenderOptions{});
    // Angles are stored as fixed-point numbers with 16 fraction bits, so 45 x 2 = 90 degrees
    // becomes 90 x 65536 = 5898240.
    EXPECT_EQ(call.values[PARAM_SWIRL_ANGLE].u.ad.value, 90 * 65536);
    EXPECT_EQ(call.values[PARAM_TRANSFORM].u.fs_d.value, 7.0);

    // Creates a global on the first run and gives 5; a later run that still saw the global would
    // give 7.
    const char* counter = "typeof seen == 'undefined' ? (seen = 1, 5) : 7";
    EXPECT_EQ(f.Scatter(counter), 5);
    // Here both evaluations go through the same session and engine, which separate calls of
    // Scatter would not test.
    auto twice = f.Load(nlohmann::json{{"Scatter", {{"expression", counter}}}}.dump());
    EXPECT_EQ(ParamNumberAt(*twice, *FindTrack(*twice, PARAM_SCATTER), 0.5), 5);
    EXPECT_EQ(ParamNumberAt(*twice, *FindTrack(*twice, PARAM_SCATTER), 0.5), 5);

    const char* random = "Math.random() * 100";
    const double r = f.Scatter(random);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
    // Each call loads a new session, so equal results mean the random sequence doesn't depend on
    // the engine's life or on earlier calls.
    EXPECT_EQ(f.Scatter(random), r);
    EXPECT_NE(f.Scatter(random, 0.6), r);
}

// Whatever an expression does to its environment is gone before the next one runs.
TEST(Expressions, NothingAnExpressionDoesOutlivesIt)
{
    // One engine serves all rounds, so damage that survived one text would also spoil the checks
    // after it.
    ExpressionEngine engine;
    const ExpressionScope scope;
    const char* const tampering[] = {
        "leaked = 1; var declared = 2; function f() {} time = 9; 0",
        "Math.foo = 1; Array.prototype.bar = 2; Object.prototype.baz = 3; Math = 5; JSON = 0; 0",
        "delete Math; delete Object.prototype.toString; 0",
        "Object.defineProperty(this, 'fixed', {value: 1}); 0",
        "Object.setPrototypeOf(this, {inherited: 1}); 0",
        "Object.preventExtensions(this); 0",
    };
    // Gives 1 only if all eight planted names are undefined, time is back at 0 and the built-in
    // objects work again. It relies on join and typeof itself, so a broken array prototype would
    // fail it as well.
    const char* const check =
        "[typeof leaked, typeof declared, typeof f, typeof fixed, typeof inherited, typeof Math.foo, typeof [].bar,"
        " typeof ({}).baz].join() == 'undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined'"
        " && time == 0 && typeof Math.max == 'function' && typeof JSON.parse == 'function'"
        " && ({}).toString() == '[object Object]' ? 1 : 0";
    for (const char* text : tampering) {
        EXPECT_EQ(engine.Evaluate(text, scope, 0).numbers[0], 0) << text;
        EXPECT_EQ(engine.Evaluate(check, scope, 0).numbers[0], 1) << text;
    }
}

// A render checks every frame's expressions before it writes the first file.
TEST(Expressions, ARenderThatWouldFailWritesNothing)
{
    ProjectFolder folder;
    // Frames 0 to 14 evaluate well and the first failure is at 0.5 s, frame 15. A render that
    // wrote files as it went would therefore have left f_0000.png behind.
    const std::string path = folder.Write(
        "r.json", ExpressionProject(R"({"Scatter": {"expression": "time < 0.5 ? 0 : nothing"}})"));
    RenderCommandOptions options;
    options.project = path;
    options.pluginPath = MORVIX_TEST_PLUGIN;
    options.output = (folder.dir / "out" / "f_####.png").string();
    options.quiet = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunRender(options, out, err), 1);
    EXPECT_NE(err.str().find("effect.params.Scatter: the expression failed at frame 15 (0.5 s): ReferenceError"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "out" / "f_0000.png"));
}

// The eased curve: a cubic Bezier in (time, value) with flat handles of the keys' influence.
TEST(EasedKeys, ProgressFollowsTheCurve)
{
    // The two numbers are the influence on arriving at a key and on leaving it, in that order. A
    // segment uses the leaving side of its left key and the arriving side of its right one.
    const KeyEasing linear, hold{true, 0, 0}, ease{false, EASE_INFLUENCE, EASE_INFLUENCE};
    const KeyEasing easeOut{false, 0, EASE_INFLUENCE}, easeIn{false, EASE_INFLUENCE, 0}, full{false, 1, 1};
    struct Case {
        KeyEasing left, right;
        double fraction, expected;
    };
    // With f = 0.25, 3f^2 - 2f^3 = 0.1875 - 0.03125 = 0.15625. In the last row the time at s = 1/4
    // is 3 x (3/4)^2 x 1/4 + 1/64 = 0.4375, so the curve has to be solved for s before the value
    // can be read.
    const Case cases[] = {
        {linear, linear, 0.3, 0.3},
        {hold, linear, 0.9, 0.0},
        {ease, ease, 0.25, 0.15625},  // 3f^2 - 2f^3
        {ease, ease, 0.5, 0.5},
        {ease, ease, 0.75, 0.84375},
        {easeOut, linear, 0.5, 0.375},  // leaving a flat key: 2s^2 - s^3
        {linear, easeIn, 0.5, 0.625},   // arriving at one: s + s^2 - s^3
        {full, full, 0.4375, 0.15625},  // handles reaching across the whole segment, at s = 1/4
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EasedProgress(c.left, c.right, c.fraction), c.expected, 1e-12) << c.fraction;
}

TEST(EasedKeys, ParametersEaseAndHoldBetweenKeys)
{
    ExpressionFixture f;
    auto session = f.Load(R"({"Transform": {"keys": [[0, 0, "ease"], [1, 100, "ease"]]},
                              "Scatter": {"keys": [[0, 10, "hold"], [1, 50, {"in": 50}], [1.5, 60]]}})");
    // Builds the whole frame's parameters, so the keys go through the same path as in a render and
    // not just through EasedProgress.
    auto at = [&](A_long frame, PF_ParamIndex index) {
        FrameCall call(*session, FrameTime(*session, frame), RenderOptions{});
        return call.values[(size_t)index].u.fs_d.value;
    };
    // Frame 6 is 0.2 s into a one-second segment: 3 x 0.04 - 2 x 0.008 = 0.104, times 100 is 10.4.
    EXPECT_NEAR(at(6, PARAM_TRANSFORM), 10.4, 1e-9);
    EXPECT_NEAR(at(15, PARAM_TRANSFORM), 50, 1e-9);
    // A held key keeps its value up to the last frame before the next key, whatever arriving
    // influence that key has; frame 30 lies exactly on the key and takes 50.
    EXPECT_EQ(at(29, PARAM_SCATTER), 10);
    EXPECT_EQ(at(30, PARAM_SCATTER), 50);
}
