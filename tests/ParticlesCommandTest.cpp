/*
 * Runs the particles command inside the test process on the example project and checks its status,
 * its comma-separated output and its error text. ExampleOptions gives the common starting point, a
 * test changes a few fields, and RunWith catches both streams as strings. The plug-in and the
 * example are found through macros, so both have to be in place before the tests run.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <algorithm>
#include <sstream>
#include "app/cli/ParticlesCommand.h"
#include "tests/FineGrain.h"

using namespace hostapp;

namespace {

ParticlesOptions ExampleOptions()
{
    ParticlesOptions o;
    o.projectPath = std::string(MORVIX_SOURCE_DIR) + "/examples/morph/morph.json";
    o.pluginPath = MORVIX_TEST_PLUGIN;
    o.frame = 12;
    return o;
}

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun RunWith(const ParticlesOptions& options)
{
    std::ostringstream out, err;
    const int status = RunParticles(options, out, err);
    return CommandRun{status, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line break adds no empty entry, so the size is the header plus the records.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(ParticlesCommand, SameOutputWhateverTheThreadCount)
{
    const FineGrain fine;
    ParticlesOptions options = ExampleOptions();
    options.threads = 1;
    const CommandRun one = RunWith(options);
    options.threads = omp_get_num_procs();
    const CommandRun all = RunWith(options);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, all.out);
    const std::vector<std::string> lines = Lines(one.out);
    ASSERT_EQ(lines.size(), 401u);  // the example's "Density" of 400, and the header
    EXPECT_EQ(lines[0].rfind("index,x,y,z,size,opacity,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("0,", 0), 0u);
    // 18 commas part 19 columns.
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 18);
}

TEST(ParticlesCommand, SettingsTimesAndTrails)
{
    ParticlesOptions options = ExampleOptions();
    // Cleared because this run gives its time in seconds instead.
    options.frame.reset();
    options.seconds = 0.4;
    options.trails = true;
    options.sets = {"Density=100", "Shape=Curve Line"};
    options.downsample = "2";
    options.depth = 16;
    const CommandRun run = RunWith(options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_NE(lines[0].find(",trailCount,trail"), std::string::npos);
    // The trail is the last column and has no commas inside. Semicolons part its points and spaces
    // the three numbers of a point, so n points give n - 1 semicolons and 2 n spaces.
    const std::string trail = lines[1].substr(lines[1].rfind(',') + 1);
    EXPECT_NE(trail.find(';'), std::string::npos);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), ' '), 2 * (std::count(trail.begin(), trail.end(), ';') + 1));
}

TEST(ParticlesCommand, ErrorsWriteNothing)
{
    // The example's frames are numbered from 0 to 59, so 60 is the first one past the end.
    const struct {
        const char* what;
        std::vector<std::string> sets;
        long frame;
        std::string downsample;
        const char* expected;
    } cases[] = {
        {"slider out of range", {"Transform=500"}, 0, "1", "--set: Transform: expected a number from 0 to 100"},
        {"frame past the end", {}, 60, "1", "--frame: 60: expected a frame from 0 to 59"},
        {"downsample", {}, 0, "0,2", "--downsample: 0,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParticlesOptions options = ExampleOptions();
        options.sets = c.sets;
        options.frame = c.frame;
        options.downsample = c.downsample;
        const CommandRun run = RunWith(options);
        EXPECT_EQ(run.status, 1);
        // Not even the header may appear, so the options have to be checked before the first
        // write.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
}
