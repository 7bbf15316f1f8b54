// The morvix command as a user runs it: exit statuses, messages, interruptions and full disks.
#include <gtest/gtest.h>
#include <OpenImageIO/imageio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include "tests/ProjectFixture.h"

// Handed to posix_spawn so that the child gets the environment of the test; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace {

// The command is looked for in the folder of the plug-in under test.
const std::string MORVIX = (std::filesystem::path(MORVIX_TEST_PLUGIN).parent_path() / "morvix").string();

struct CommandRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it, as a shell reports it
    std::string out, err;
};

// A file that cannot be opened gives an empty text. Binary mode keeps the bytes as they were
// written.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143. A status that is neither an exit
// nor a signal gives -1.
int ShellStatus(int wait)
{
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : WIFSIGNALED(wait) ? 128 + WTERMSIG(wait) : -1;
}

// Runs morvix with arguments through bash; setup runs first in the same shell ("ulimit -f 8").
CommandRun RunMorvix(const std::string& arguments, const std::string& setup = "")
{
    // The process id keeps test processes running side by side from sharing the file; runs within
    // one process use it in turn.
    const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                         ("morvix_stderr_" + std::to_string(getpid()));
    // With exec, morvix takes the place of bash and inherits the limits and ignored signals that
    // setup arranged. The arguments land inside double quotes, so callers put paths in single
    // quotes.
    const std::string command = "bash -c \"" + setup + (setup.empty() ? "" : "; ") + "exec '" + MORVIX + "' " +
                                arguments + "\" 2>'" + errors.string() + "'";
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    // The pipe is drained to its end before pclose; closing it earlier would break the command's
    // output while it is still writing.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.status = ShellStatus(pclose(pipe));
    run.err = ReadText(errors);
    std::filesystem::remove(errors);
    return run;
}

// A project of many quick frames: small orange particles fly to a blue solid.
std::string FramesProject(int width, int height, double seconds, int density)
{
    // Parameter names such as "Source Layer (A)" contain a bracket followed by a quote, which
    // would end a plain raw string, hence the delimiter j.
    return R"({"composition": {"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
           R"j(, "frameRate": 30, "duration": )j" + std::to_string(seconds) + R"j(},
  "layers": [{"name": "A", "solid": [1, 0.6, 0.2, 1], "width": 24, "height": 16},
             {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Transform": {"keys": [[0, 0], [1, 100]]},
    "Density": )j" + std::to_string(density) + R"(, "Size": 3}}})";
}

// Sorted because a directory is listed in no particular order, while callers compare whole lists.
std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file reads back as a whole image of the size given.
bool WholeImage(const std::filesystem::path& path, int width, int height)
{
    auto in = OIIO::ImageInput::open(path.string());
    if (!in || in->spec().width != width || in->spec().height != height) return false;
    std::vector<unsigned char> pixels((size_t)width * (size_t)height * (size_t)in->spec().nchannels * 2);
    // The -1 asks for every channel. Decoding all the pixels finds a file whose header is intact
    // but whose data is cut short.
    return in->read_image(0, 0, 0, -1, OIIO::TypeDesc::UINT8, pixels.data());
}

// Every line of a command's stderr starts with "morvix: ".
void ExpectPrefixedLines(const std::string& err)
{
    std::istringstream lines(err);
    // Searching backwards from position 0 can match at the start of the line alone. Empty output
    // has no lines and passes.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("morvix: ", 0), 0u) << line;
}

}  // namespace

TEST(CommandLine, ExitStatusesAndMessages)
{
    ProjectFolder folder;
    const std::string project = "'" + folder.Write("p.json", FramesProject(16, 12, 0.1, 100)) + "'";
    const std::string out = " -o '" + (folder.dir / "f_####.png").string() + "' --quiet";
    struct Case {
        std::string arguments;
        int status;
        const char* expected;  // in stderr, or in stdout for a status of 0
    };
    // The project lasts 0.1 s at 30 frames a second, so its frames are 0 to 2. Status 2 goes with
    // arguments that cannot be used, status 1 with a command that failed on its files. "Transfrom"
    // is misspelt on purpose: the message must offer the right name.
    const Case cases[] = {
        {"--version", 0, "morvix " MORVIX_COMMAND_VERSION},
        {"render --help", 0, "Exit status: 0 success, 1 the command failed"},
        {"", 2, "A subcommand is required"},
        {"render " + project + " --bogus", 2, "--bogus"},
        {"render " + project + " --threads 100000" + out, 2, "--threads: Value 100000 not in range 1 to 1024"},
        {"particles " + project + " --threads 0", 2, "--threads: Value 0 not in range 1 to 1024"},
        {"render " + project + " --frame abc" + out, 2, "--frame"},
        {"render " + project + " --frame -1" + out, 2, "--frame -1: expected a frame of the composition, 0-2"},
        {"particles " + project + " --frame -1", 2, "--frame: -1: expected a frame from 0 to 2"},
        {"render " + project + " --frames 2-1" + out, 2, "the last frame comes before the first"},
        {"render " + project + " --set Transfrom=50" + out, 2, "\"Transform\""},
        {"render " + project + " --jobs 0" + out, 2, "--jobs: expected a number of 1 or more, not 0"},
        {"ui " + project + " --time -1", 2, "--time: expected a number of 0 or more, not -1"},
        {"ui " + project + " -o '" + (folder.dir / "panel.jpg").string() + "'", 2, "must be a .png file"},
        {"particles '" + folder.dir.string() + "'", 1, "not a project file (not a regular file)"},
        {"render " + project + " --plugin /nonexistent/Morvix.aex" + out, 1, "/nonexistent/Morvix.aex: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = RunMorvix(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.expected), std::string::npos) << run.out << run.err;
        ExpectPrefixedLines(run.err);
    }
    // One look after all the cases is enough, since they share the folder and a file written by
    // any of them would still be there.
    EXPECT_EQ(NamesIn(folder.dir), std::vector<std::string>{"p.json"}) << "nothing written by a failed command";
}

TEST(CommandLine, AnInterruptedRenderKeepsItsFinishedFramesAndNoTemporaryFile)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ProjectFolder folder;
        // 20 s at 30 frames a second is 600 frames of 50000 density, long enough for the signal to
        // arrive in the middle.
        const std::string project = folder.Write("p.json", FramesProject(480, 360, 20, 50000));
        const std::string pattern = (folder.dir / "f_####.png").string();
        std::vector<std::string> argv = {MORVIX, "render", project, "-o", pattern, "--quiet"};
        std::vector<char*> args;
        // The pointers lead into the strings of argv, which must stay unchanged until the spawn;
        // the list has to end with a null.
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        // Spawned without a shell in between, so pid is morvix itself and the signal reaches it
        // directly.
        ASSERT_EQ(posix_spawn(&pid, MORVIX.c_str(), nullptr, nullptr, args.data(), environ), 0);
        // The second frame on disk proves that the render is under way. The deadline bounds a
        // render that hangs; the signal is then sent all the same and the search for f_0001.png
        // fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!std::filesystem::exists(folder.dir / "f_0001.png") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, signal);
        int wait = 0;
        ASSERT_EQ(waitpid(pid, &wait, 0), pid);
        EXPECT_EQ(ShellStatus(wait), 128 + signal);
        const std::vector<std::string> names = NamesIn(folder.dir);
        // A complete render would leave 600 frames and p.json, 601 names.
        ASSERT_LT(names.size(), 601u) << "the render was interrupted before its last frame";
        for (const std::string& name : names) {
            // A leading dot is what marks a temporary file here.
            EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
            if (name != "p.json") {
                EXPECT_TRUE(WholeImage(folder.dir / name, 480, 360)) << name;
            }
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "f_0001.png"), names.end());
    }
}

TEST(CommandLine, AFullDiskFailsTheRenderNamingTheFileAndLeavesNoPartialFile)
{
    // A file size limit makes every write past it fail, as a full disk would.
    struct Case {
        const char* what;
        // The limit applies to each file by itself: 1 kilobyte stops the first frame, while 6 let
        // these small frames through and stop the larger sheet.
        int kilobytes;
        const char* failedFile;
    } cases[] = {
        {"the frames", 1, "f_0000.png"},
        {"the contact sheet", 6, "sheet.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectFolder folder;
        const std::string project = folder.Write("p.json", FramesProject(120, 90, 0.1, 400));
        // Passing the limit raises XFSZ, which would kill the process. With the signal ignored the
        // write fails instead, with the system's text "File too large".
        const CommandRun run = RunMorvix("render '" + project + "' --quiet -o '" + (folder.dir / "f_####.png").string() +
                                             "' --contact-sheet '" + (folder.dir / "sheet.png").string() + "'",
                                         "trap '' XFSZ; ulimit -f " + std::to_string(c.kilobytes));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write '" + (folder.dir / c.failedFile).string() + "': File too large"),
                  std::string::npos)
            << run.err;
        ExpectPrefixedLines(run.err);
        for (const std::string& name : NamesIn(folder.dir)) {
            EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
            EXPECT_NE(name, c.failedFile);
            if (name != "p.json") {
                // Frames finished before the failure may stay, but they must be complete.
                EXPECT_TRUE(WholeImage(folder.dir / name, 120, 90)) << name;
            }
        }
    }
}
