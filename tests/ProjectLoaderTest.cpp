/*
 * Feeds faulty project files and command-line overrides to the loader and checks that the
 * resulting message names the place and what was expected there. The tests write JSON into a
 * ProjectFolder, and Failure turns the outcome into a string: the ProjectError text, or an empty
 * string when a session could be built. The main test is a table of BadProject cases, which
 * ProjectText turns into whole documents. One Host with the test plugin started serves the whole
 * suite, so a session has to give back what it took from it. The last test takes the successful
 * path and reads the tracks that names and overrides resolve to.
 */
#include <gtest/gtest.h>
#include "app/project/ProjectError.h"
#include "app/project/ProjectSession.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// One faulty project: layers and effect are pasted into the document as raw JSON, so each must be
// a complete value, with "{}" for an effect that sets nothing. The entries of sets are KEY=VALUE
// overrides in the form ParseOverride takes.
struct BadProject {
    const char* what;
    std::string layers;  // the "layers" array
    std::string effect;  // the "effect" object
    std::vector<std::string> sets;
    std::vector<std::string> expected;  // every one appears in the message
};

// The valid layer list for cases whose fault lies elsewhere. It needs the a.png that the test
// writes before its loop; without that file these cases would fail on the image instead.
const std::string IMAGE_LAYER = R"([{"name": "A", "source": "a.png"}])";

std::string ProjectText(const BadProject& c)
{
    return R"({"composition": {"width": 8, "height": 8, "frameRate": 30, "duration": 1}, "layers": )" + c.layers +
           R"(, "effect": )" + c.effect + "}";
}

class ProjectLoaderErrors : public ::testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test, and creates a new fixture object
    // for each test. The host is therefore static, and the plugin is started a single time.
    static void SetUpTestSuite()
    {
        host = new Host;
        StartTestPlugin(*host);
    }
    static void TearDownTestSuite()
    {
        delete host;
        host = nullptr;
    }
    static Host* host;
};
Host* ProjectLoaderErrors::host = nullptr;

// Returns the message of the ProjectError, or an empty string if nothing was thrown. Overrides are
// parsed inside the try as well, and before the file is read, so a malformed one such as
// "Transform" is reported the same way. Other exception types pass through and fail the test.
std::string Failure(Host& host, const std::string& path, const std::vector<std::string>& sets)
{
    try {
        std::vector<ParamOverride> overrides;
        for (const std::string& s : sets) overrides.push_back(ParseOverride(s));
        // The session lives only until the end of the try block, so by the time the caller looks
        // at the host it has been destroyed, or its constructor has thrown.
        ProjectSession session(host, LoadProject(path), overrides);
    } catch (const ProjectError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST_F(ProjectLoaderErrors, NameTheFileTheKeyAndWhatWasExpected)
{
    // Each row has one fault, and its fragments pin the key path, the allowed values and often the
    // rejected one. For instance "#4" and "Transform" address the same parameter, so the second is
    // refused with a mention of the first. The row with "Target Layer (B)" uses the delimiter j
    // because its text contains a parenthesis followed by a quote, which would end a plain raw
    // string early.
    const std::vector<BadProject> cases = {
        {"unknown parameter", IMAGE_LAYER, R"({"params": {"Swirl Angel": 3}})", {},
         {"effect.params[\"Swirl Angel\"]", "unknown parameter", "\"Swirl Angle\""}},
        {"part of a name", IMAGE_LAYER, R"({"params": {"Swirl": 3}})", {}, {"closest names are \"Swirl Angle\""}},
        {"slider above its valid range", IMAGE_LAYER, R"({"params": {"Transform": 150}})", {},
         {"Transform", "from 0 to 100", "150"}},
        {"valid range beyond the slider's", IMAGE_LAYER, R"({"params": {"Scatter": 250}})", {}, {"from -100 to 200"}},
        {"popup choice", IMAGE_LAYER, R"({"params": {"Shape": "Hexagon"}})", {},
         {"Shape", "\"Circle\", \"Soft Circle\"", "\"Layer\"", "Hexagon"}},
        {"popup number", IMAGE_LAYER, R"({"params": {"Shape": 10}})", {}, {"from 1 to 9"}},
        {"checkbox", IMAGE_LAYER, R"({"params": {"Round Cap": 1}})", {}, {"true or false"}},
        {"unknown layer in a parameter", IMAGE_LAYER, R"j({"params": {"Target Layer (B)": "Nobody"}})j", {},
         {"Target Layer (B)", "no layer is named \"Nobody\"", "\"A\""}},
        {"unknown effect layer", IMAGE_LAYER, R"({"layer": "B"})", {}, {"effect.layer", "no layer is named \"B\""}},
        {"set twice", IMAGE_LAYER, R"({"params": {"#4": 1, "Transform": 2}})", {}, {"Transform", "set as \"#4\""}},
        {"a group", IMAGE_LAYER, R"({"params": {"Motion": 1}})", {}, {"holds no value"}},
        {"keys out of order", IMAGE_LAYER, R"({"params": {"Transform": {"keys": [[1, 0], [0.5, 100]]}}})", {},
         {"keys[1][0]", "later than"}},
        {"keys empty", IMAGE_LAYER, R"({"params": {"Transform": {"keys": []}}})", {}, {"at least one"}},
        {"key not a pair", IMAGE_LAYER, R"({"params": {"Transform": {"keys": [[0, 1, "ease", 2]]}}})", {},
         {"keys[0]", "[seconds, value]"}},
        {"unknown easing", IMAGE_LAYER, R"({"params": {"Transform": {"keys": [[0, 1, "smooth"]]}}})", {},
         {"keys[0][2]", "\"ease\"", "\"smooth\""}},
        {"influence beyond 100 %", IMAGE_LAYER, R"({"params": {"Transform": {"keys": [[0, 1, {"in": 120}]]}}})", {},
         {"keys[0][2].in", "at most 100"}},
        {"a popup eased", IMAGE_LAYER, R"({"params": {"Shape": {"keys": [[0, 1, "ease"]]}}})", {},
         {"keys[0][2]", "holds each key"}},
        {"an expression on a popup", IMAGE_LAYER, R"({"params": {"Shape": {"expression": "1"}}})", {},
         {"Shape", "only sliders and angles"}},
        {"an expression with value and keys", IMAGE_LAYER,
         R"({"params": {"Transform": {"expression": "value", "value": 1, "keys": [[0, 1]]}}})", {}, {"not both"}},
        {"key value checked", IMAGE_LAYER, R"({"params": {"Transform": {"keys": [[0, 0], [1, 101]]}}})", {},
         {"keys[1][1]", "from 0 to 100"}},
        {"gradient stops unsorted", IMAGE_LAYER,
         R"({"params": {"Color Gradient": {"stops": [[0.5, 1, 1, 1], [0.2, 0, 0, 0]]}}})", {}, {"stops[1]", "ascending"}},
        {"curve above its top", IMAGE_LAYER, R"({"params": {"Opacity over Life": {"points": [[0, 1.5], [1, 1]]}}})", {},
         {"points[0][1]", "from 0 to 1"}},
        {"missing image", R"([{"name": "A", "source": "missing.png"}])", "{}", {}, {"layers[0].source", "image not found", "missing.png"}},
        {"pattern beyond a frame number", R"([{"name": "A", "source": "seq_%s.png"}])", "{}", {}, {"only %d"}},
        {"unknown layer key", R"([{"name": "A", "source": "a.png", "opacity": 1}])", "{}", {}, {"layers[0].opacity", "unknown key"}},
        {"unknown effect key", IMAGE_LAYER, R"({"param": {}})", {}, {"effect.param", "unknown key", "\"params\""}},
        {"override", IMAGE_LAYER, "{}", {"Transform=500"}, {"--set: Transform", "from 0 to 100"}},
        {"override without a value", IMAGE_LAYER, "{}", {"Transform"}, {"--set", "KEY=VALUE"}},
    };
    ProjectFolder folder;
    folder.WriteImage<uint8_t>("a.png", 1, 1, 4, OIIO::TypeDesc::UINT8, {255, 255, 255, 255});
    for (const BadProject& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("p.json", ProjectText(c));
        const std::string message = Failure(*host, path, c.sets);
        // An empty message means the project was accepted. The test stops here, since searching an
        // empty string for the fragments would only add noise.
        ASSERT_FALSE(message.empty());
        // A fault in an override comes from the command line and not from the file, so the path is
        // required only for cases without overrides.
        if (c.sets.empty()) {
            EXPECT_NE(message.find(path), std::string::npos) << message;
        }
        for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        // Checked after every case because the host is shared: something left behind by a failed
        // load would otherwise show up in a later, unrelated case.
        EXPECT_TRUE(Outstanding(*host).empty());
    }
}

TEST_F(ProjectLoaderErrors, BadJsonAndMissingKeys)
{
    ProjectFolder folder;
    // The comma after 8 has no key behind it, which JSON does not allow, so parsing fails before
    // any key is looked up.
    const std::string broken = folder.Write("broken.json", R"({"composition": {"width": 8,}})");
    EXPECT_NE(Failure(*host, broken, {}).find("not valid JSON"), std::string::npos);
    const std::string noSize = folder.Write("nosize.json", R"({"composition": {"width": 8}})");
    EXPECT_NE(Failure(*host, noSize, {}).find("composition.height: missing"), std::string::npos);
    // No file of this name is written to the folder, so the failure comes from opening it.
    EXPECT_NE(Failure(*host, (folder.dir / "none.json").string(), {}).find("cannot open"), std::string::npos);
}

TEST_F(ProjectLoaderErrors, SharedNamesResolveByGroupAndIndex)
{
    ProjectFolder folder;
    // Frame rate, duration and layers are left out, so this also relies on the loader accepting a
    // project without them.
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 8, "height": 8},
        "effect": {"params": {"Seed": 3, "Turbulence/Seed": 7, "Density": 500, "#85": 60}}})");
    // The override addresses the same parameter as the file's "Seed": 3 and has to replace its
    // value, not add a second track.
    ProjectSession session(*host, LoadProject(path), {ParseOverride("Seed=4")});
    std::vector<std::pair<int, double>> got;
    for (const ParamTrack& t : session.tracks) got.emplace_back(t.index, t.keys[0].number);
    // Tracks come sorted by parameter index and not in file order: "Turbulence/Seed" is written
    // second but has index 61, so it follows Density at 19. Plain "Seed" means index 5, holding
    // the override's 4, and "#85" gives the index directly.
    const std::vector<std::pair<int, double>> expected = {{5, 4}, {19, 500}, {61, 7}, {85, 60}};
    EXPECT_EQ(got, expected);
}
