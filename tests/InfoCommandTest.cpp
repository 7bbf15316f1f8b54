/*
 * Tests the info command in two ways: through RunInfo inside the test process, and by running the
 * built program through a shell. The JSON form is parsed and compared field by field with the
 * constants the plug-in is built from. The text form is searched for fragments, so columns and
 * wording matter there. Error cases check the exit status together with the message.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include "app/info/InfoCommand.h"
#include "host/Identity.h"
#include "params/ParamIndex.h"
#include "tests/HostTestSupport.h"

using namespace hostapp;

namespace {

nlohmann::json InfoJson()
{
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo({MORVIX_TEST_PLUGIN, true}, out, err), 0) << err.str();
    return nlohmann::json::parse(out.str());
}

struct CommandResult {
    // Stays -1 when the command could not be started or did not exit normally, which no expected
    // status equals.
    int status = -1;
    std::string output;
};

// Runs the built morvix command beside the plug-in with stderr joined to stdout.
CommandResult RunMorvix(const std::string& arguments)
{
    std::filesystem::path command = std::filesystem::path(MORVIX_TEST_PLUGIN).parent_path() / "morvix";
    CommandResult result;
    FILE* pipe = popen(("'" + command.string() + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    // Comes after the output has been read to its end, so the command cannot block on a full pipe
    // while it is being waited for.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(InfoCommand, JsonDescribesIdentityPropertyListAndParameters)
{
    nlohmann::json info = InfoJson();
    EXPECT_EQ(info["name"], "Morvix");
    EXPECT_EQ(info["matchName"], MORVIX_MATCH_NAME);
    EXPECT_EQ(info["category"], MORVIX_CATEGORY);
    EXPECT_EQ(info["version"], "1.2");
    EXPECT_EQ(info["outFlags"], MORVIX_OUT_FLAGS);
    EXPECT_EQ(info["outFlags2"], MORVIX_OUT_FLAGS2);
    EXPECT_EQ(info["about"], MORVIX_ABOUT_TEXT);
    // Two hexadecimal digits for each of the 282 bytes.
    EXPECT_EQ(info["pipl"].get<std::string>().size(), 564u);
    // The first ten bytes: header word 1, list version 0 and property count 12, lowest byte first.
    EXPECT_EQ(info["pipl"].get<std::string>().substr(0, 20), "0100000000000c000000");

    const nlohmann::json& params = info["params"];
    ASSERT_EQ(params.size(), size_t(PARAM_COUNT));
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i]["index"], i);
    EXPECT_EQ(params[PARAM_SHAPE]["choices"].size(), 9u);
    EXPECT_EQ(params[PARAM_SHAPE]["choices"][1], "Soft Circle");
    // Popup values count from 1 while the JSON array counts from 0, so default 2 is choices[1],
    // Soft Circle.
    EXPECT_EQ(params[PARAM_SHAPE]["default"], 2);
    EXPECT_EQ(params[PARAM_CONTROL_NULLS]["type"], "button");
    EXPECT_EQ(params[PARAM_CONTROL_NULLS]["label"], "Create Nulls");
    // The accepted range is wider than the slider: values up to 200 can be entered, though the
    // slider ends at 100.
    EXPECT_EQ(params[PARAM_SCATTER]["validMax"], 200.0);
    EXPECT_EQ(params[PARAM_SCATTER]["sliderMax"], 100.0);
    EXPECT_EQ(params[PARAM_SCATTER]["percent"], true);
    // Compared as a double, so a float 0.1 that was merely widened, about 0.1000000015, would not
    // match.
    EXPECT_EQ(params[PARAM_TURBULENCE_SCALE]["validMin"], 0.1);
    EXPECT_EQ(params[PARAM_COLOR_GRADIENT]["default"], "0%,50%,100%");
    EXPECT_EQ(params[PARAM_COLOR_GRADIENT]["uiWidth"], 200);
    EXPECT_EQ(params[PARAM_SWIRL_ANGLE]["type"], "angle");
    EXPECT_EQ(params[PARAM_SOURCE_LAYER]["default"], "own layer");

    // Keys that do not apply to a type are left out.
    for (const char* key : {"default", "choices", "label", "validMin", "precision"})
        EXPECT_FALSE(params[PARAM_GROUP_CAMERA_END].contains(key)) << key;
    for (const char* key : {"choices", "label"}) EXPECT_FALSE(params[PARAM_TRANSFORM].contains(key)) << key;
    for (const char* key : {"label", "validMin", "percent"}) EXPECT_FALSE(params[PARAM_SHAPE].contains(key)) << key;
    EXPECT_FALSE(params[PARAM_SWIRL_ANGLE].contains("sliderMin"));
}

TEST(InfoCommand, TextAndErrors)
{
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo({MORVIX_TEST_PLUGIN, false}, out, err), 0) << err.str();
    const std::string version = std::to_string(MORVIX_MAJOR_VERSION) + "." + std::to_string(MORVIX_MINOR_VERSION);
    const std::string matchName = MORVIX_MATCH_NAME;
    // The about text separates its two lines with a carriage return; the expected fragment has a
    // line feed and a two-space indent there instead. The parameter fragment includes the padding
    // between columns, so a change of column width fails here.
    for (const std::string& text :
         {"version    " + version + "\n", "  " + std::string(MORVIX_NAME) + " v" + version + "\n  " MORVIX_DESCRIPTION "\n",
          "property list (" + std::to_string(PluginPiplBytes().size()) + " bytes):",
          "'eMNA' id 0 length 16  match name: counted string \"" + matchName + "\"",
          "parameters (" + std::to_string(PARAM_COUNT) + "):",
          std::string(" 13  angle            \"Swirl Angle\"            default 0 degrees")})
        EXPECT_NE(out.str().find(text), std::string::npos) << text;

    std::ostringstream none, message;
    EXPECT_EQ(RunInfo({"/nonexistent/Morvix.aex", false}, none, message), 1);
    // Nothing may reach the normal output on failure; the message goes to the error stream alone.
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(message.str(), "morvix: /nonexistent/Morvix.aex: no such file (expected a plug-in file)\n");
}

TEST(InfoCommand, TheCommandsExitStatus)
{
    if (!std::filesystem::exists(std::filesystem::path(MORVIX_TEST_PLUGIN).parent_path() / "morvix"))
        GTEST_SKIP() << "the morvix command is not built";
    // No plug-in path is given, so the command has to find the plug-in by itself.
    CommandResult json = RunMorvix("info --json");
    EXPECT_EQ(json.status, 0) << json.output;
    // The error stream is joined to the output, so a stray warning would also make this parse
    // fail.
    EXPECT_EQ(nlohmann::json::parse(json.output)["params"].size(), size_t(PARAM_COUNT));

    CommandResult missing = RunMorvix("info --plugin /nonexistent/Morvix.aex");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("/nonexistent/Morvix.aex: no such file"), std::string::npos) << missing.output;
    EXPECT_EQ(RunMorvix("info --help").status, 0);
}
