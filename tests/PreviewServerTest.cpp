/*
 * Starts the preview server on a loopback port and tests it through real HTTP requests.
 * ServedProject writes the project to its own folder, opens a session on it, serves that from a
 * second thread and offers helpers that check the status and parse the reply. The tests compare
 * the replies with the state the server reports, with the saved project file and with frames
 * written by the render command. Some also read the session or hold the server's locks directly,
 * which works because both live in the same process.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/filesystem.h>
#include "app/preview/PreviewServer.h"
#include "app/output/RenderCommand.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Ten frames at 10 fps: "Transform" keyed from 0 to 100 with an eased last key, "Swirl Angle" run by
// an expression, a gradient, and a null layer whose keys the page does not show.
const char* const PROJECT = R"json({"composition": {"width": 64, "height": 48, "frameRate": 10, "duration": 1},
  "layers": [
    {"name": "Guide", "null": true, "transform": {"position": {"keys": [[0, [1, 2, 3]], [1, [4, 5, 6], "ease"]]}}},
    {"name": "A", "solid": [1, 0.6, 0.2, 1], "width": 24, "height": 16},
    {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B",
    "Transform": {"keys": [[0, 0, "ease"], [1, 100]]},
    "Swirl Angle": {"expression": "value + 10", "value": 50},
    "Density": 300, "Size": 2.5, "A Thickness": 0, "B Thickness": 0,
    "Color Gradient": {"stops": [[0, 1, 0, 0], [1, 0, 0, 1]], "selected": -1}}}})json";

// The preview of a fresh copy of PROJECT, served on a free loopback port for the test's life.
struct ServedProject {
    // Members are built in this order and the order matters: the file has to exist before the
    // session opens it, and the server is made from the session.
    ProjectFolder folder;
    std::string path = folder.Write("project.json", PROJECT);
    PreviewSession preview{path, MORVIX_TEST_PLUGIN};
    PreviewServer server{preview};
    std::thread listener;
    std::unique_ptr<httplib::Client> client;

    ServedProject()
    {
        // Port 0 lets the system pick a free one. Binding is done on this thread, so server.port
        // is known before the client is made.
        BindPreviewServer(server, 0);
        listener = std::thread([this] { RunPreviewServer(server); });
        while (!server.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port);
        // A frame can take several seconds to render in a sanitized build on a busy machine,
        // longer than the client's default wait for an answer.
        client->set_read_timeout(60, 0);
    }
    ~ServedProject()
    {
        // Stop and join come before the members are destroyed: the listener still uses the server,
        // and destroying a thread that was not joined ends the program.
        StopPreviewServer(server);
        listener.join();
    }

    nlohmann::json Get(const std::string& url, int status = 200)
    {
        auto res = client->Get(url.c_str());
        EXPECT_TRUE(res) << url;
        // Without an answer there is no status or body to read, so the caller gets a null value
        // after the failure is recorded.
        if (!res) return nullptr;
        EXPECT_EQ(res->status, status) << url << ": " << res->body;
        // The false makes a body that is not JSON give a discarded value instead of an exception.
        return nlohmann::json::parse(res->body, nullptr, false);
    }
    nlohmann::json Post(const std::string& url, const std::string& body, int status = 200)
    {
        // The content type matters: a form type is answered with 415, as a test below shows.
        auto res = client->Post(url.c_str(), body, "application/json");
        EXPECT_TRUE(res) << url;
        if (!res) return nullptr;
        EXPECT_EQ(res->status, status) << url << " " << body << ": " << res->body;
        return nlohmann::json::parse(res->body, nullptr, false);
    }
    std::string FramePng(int frame, int downsample)
    {
        auto res = client->Get(("/api/frame?frame=" + std::to_string(frame) + "&downsample=" + std::to_string(downsample)).c_str());
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        EXPECT_TRUE(res && res->has_header("X-Render-Milliseconds"));
        return res ? res->body : "";
    }
};

const nlohmann::json& Value(const nlohmann::json& state, int index)
{
    // The row returned is a reference into state, so when state is a temporary it is valid only
    // until the end of the full expression.
    for (const nlohmann::json& row : state["values"])
        if (row["index"] == index) return row;
    // Static because a reference to it leaves the function.
    static const nlohmann::json none;
    return none;
}

// Decoded RGBA bytes of a PNG held in memory.
std::vector<unsigned char> Pixels(const std::string& pngBytes)
{
    // Declared before the reader and the image input, which depend on this memory and are
    // therefore destroyed first.
    std::vector<unsigned char> copy(pngBytes.begin(), pngBytes.end());
    OIIO::Filesystem::IOMemReader memory(copy.data(), copy.size());
    auto in = OIIO::ImageInput::create("png");
    OIIO::ImageSpec spec;
    // The name only identifies the format here; the bytes come from the memory reader.
    EXPECT_TRUE(in && in->set_ioproxy(&memory) && in->open("frame.png", spec)) << OIIO::geterror();
    if (!in) return {};
    std::vector<unsigned char> pixels((size_t)spec.width * (size_t)spec.height * (size_t)spec.nchannels);
    in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::UINT8, pixels.data());
    return pixels;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, since this also reads PNG files.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What `morvix render` writes for the frame of a project.
std::string RenderedByCommand(const std::string& projectPath, int frame, int downsample, const std::string& outPath)
{
    // The options mirror what the preview is asked for, with the same plug-in, frame and
    // downsampling, so a difference in pixels comes from the preview's own path.
    RenderCommandOptions options;
    options.project = projectPath;
    options.pluginPath = MORVIX_TEST_PLUGIN;
    options.frame = frame;
    options.output = outPath;
    options.downsample = std::to_string(downsample);
    options.quiet = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunRender(options, out, err), 0) << err.str();
    return ReadFile(outPath);
}

TEST(PreviewServer, ListsTheEffectsParametersAndTheirValuesAtAFrame)
{
    ServedProject served;
    const nlohmann::json params = served.Get("/api/params");
    ASSERT_TRUE(params.is_array());
    const auto transform = std::find_if(params.begin(), params.end(), [](const nlohmann::json& p) { return p["key"] == "Transform"; });
    ASSERT_NE(transform, params.end());
    EXPECT_EQ((*transform)["type"], "float slider");
    EXPECT_EQ((*transform)["sliderMax"], 100);
    const int transformIndex = (*transform)["index"];
    const int swirl = FindParam(served.preview.session->effect, "Swirl Angle");
    const int gradient = FindParam(served.preview.session->effect, "Color Gradient");

    // Ten frames are numbered from 0 to 9, so 10 is the first one refused.
    const nlohmann::json state = served.Get("/api/state?frame=10", 400);
    EXPECT_NE(state["error"].get<std::string>().find("from 0 to 9"), std::string::npos) << state;
    const nlohmann::json atEnd = served.Get("/api/state?frame=9");
    EXPECT_EQ(atEnd["composition"]["frameCount"], 10);
    EXPECT_EQ(atEnd["layers"], nlohmann::json::array({"Guide", "A", "B"}));
    // Frame 9 lies at 0.9 s, between the keys at 0 and 1 s: the parameter is animated, no key sits
    // here, and the value is close to 100 without reaching it.
    EXPECT_TRUE(Value(atEnd, transformIndex)["animated"]);
    EXPECT_FALSE(Value(atEnd, transformIndex)["keyHere"]);
    EXPECT_GT(Value(atEnd, transformIndex)["value"].get<double>(), 80.0);
    EXPECT_LT(Value(atEnd, transformIndex)["value"].get<double>(), 100.0);
    EXPECT_TRUE(Value(served.Get("/api/state?frame=0"), transformIndex)["keyHere"]);
    // The stored value is 50 and the expression adds 10.
    EXPECT_EQ(Value(atEnd, swirl)["value"], 60) << "the value after the expression";
    EXPECT_TRUE(Value(atEnd, swirl)["expression"]);
    EXPECT_EQ(Value(atEnd, gradient)["value"]["stops"].size(), 2u);
}

TEST(PreviewServer, FrameIsTheRenderCommandsFrameAtEachResolution)
{
    ServedProject served;
    for (int downsample : {1, 4}) {
        const std::string shown = served.FramePng(5, downsample);
        const std::string written = RenderedByCommand(served.path, 5, downsample, (served.folder.dir / "out.png").string());
        // Decoded pixels are compared, so the two PNG files may differ in compression or metadata.
        EXPECT_EQ(Pixels(shown), Pixels(written)) << "downsample " << downsample;
        // Two failed decodes would compare equal, which this rules out.
        EXPECT_FALSE(Pixels(shown).empty());
    }
    // 3 lies between two accepted values and still has to be refused, not rounded.
    EXPECT_EQ(served.Get("/api/frame?frame=5&downsample=3", 400)["error"], "\"downsample\": expected 1, 2 or 4, got 3");
}

TEST(PreviewServer, RefusesBadRequestsAndChangesNothing)
{
    ServedProject served;
    // The whole state is kept, so a partial change by one of the refused requests would show in
    // the comparison after the loop.
    const nlohmann::json before = served.Get("/api/state?frame=3");
    struct Case {
        const char* body;
        int status;
        const char* message;
    };
    // The statuses follow a pattern: 404 for a name that does not exist, 422 for a value the
    // parameter does not accept, and 400 for a request that is malformed, lacks a frame, names a
    // frame out of range or aims at a parameter without a value. The layer case needs its own raw
    // string delimiter, because the text itself contains a closing bracket followed by a quote.
    const Case cases[] = {
        {R"({"param": "Transfrom", "value": 5, "frame": 3})", 404, "unknown parameter \"Transfrom\"; the closest names are \"Transform\""},
        {R"({"param": "Transform", "value": 500, "frame": 3})", 422, "expected a number from"},
        {R"({"param": "Shape", "value": "Hexagon", "frame": 3})", 422, "expected one of"},
        {R"j({"param": "Source Layer (A)", "value": "C", "frame": 3})j", 422, "no layer is named \"C\""},
        {R"({"param": "Transform", "value": 5})", 400, "\"frame\" missing"},
        {R"({"param": "Transform", "value": 5, "frame": 10})", 400, "expected a frame from 0 to 9"},
        {R"({"param": "A/B Control Nulls", "value": 1, "frame": 0})", 400, "holds no value"},
        {R"({"param": "Transform", "value": )", 400, "malformed JSON"},
        {R"([1, 2])", 400, "expected a JSON object"},
    };
    for (const Case& c : cases) {
        const nlohmann::json answer = served.Post("/api/param", c.body, c.status);
        EXPECT_NE(answer["error"].get<std::string>().find(c.message), std::string::npos) << c.body << ": " << answer;
    }
    EXPECT_EQ(served.Get("/api/state?frame=3"), before);

    // Requests that do not come from the preview's own page.
    httplib::Headers otherHost{{"Host", "attacker.example:" + std::to_string(served.server.port)}};
    // The connection is the same loopback one as before; the Host header alone leads to the 403.
    EXPECT_EQ(served.client->Get("/api/state", otherHost)->status, 403);
    httplib::Headers otherOrigin{{"Origin", "http://attacker.example"}};
    EXPECT_EQ(served.client->Post("/api/save", otherOrigin, "{}", "application/json")->status, 403);
    // A plain HTML form cannot send JSON as its content type, so asking for JSON keeps such posts
    // out.
    EXPECT_EQ(served.client->Post("/api/save", "param=Transform", "application/x-www-form-urlencoded")->status, 415);
    // Neither the refused edits nor the refused saves may mark the project as changed.
    EXPECT_FALSE(served.preview.dirty);
}

TEST(PreviewServer, EditsSetKeysOrValuesAndSaveKeepsWhatThePageDoesNotShow)
{
    ServedProject served;
    // Taken before the first edit, to compare with the number after the last one.
    const long version = served.Get("/api/version")["version"];
    // Animated: a new key at frame 5 (0.5 s), and the key at frame 0 takes its value, keeping its easing.
    served.Post("/api/param", R"({"param": "Transform", "value": 20, "frame": 5})");
    served.Post("/api/param", R"({"param": "Transform", "value": 10, "frame": 0})");
    // This parameter has no keys, so the value under the expression is replaced and no key is made
    // at frame 2.
    served.Post("/api/param", R"({"param": "Swirl Angle", "value": 70, "frame": 2})");
    served.Post("/api/param", R"({"param": "Shape", "value": "Square", "frame": 2})");
    served.Post("/api/param",
                R"({"param": "Color Gradient", "value": {"stops": [[0, 1, 0, 0], [0.5, 0, 1, 0], [1, 0, 0, 1]]}, "frame": 0})");
    const nlohmann::json seen = served.Get("/api/version");
    EXPECT_GT(seen["version"].get<long>(), version) << "another tab sees the change";
    EXPECT_TRUE(seen["dirty"]);
    // Rendered from the edited session before it is saved, to be compared with the render
    // command's frame from the saved file.
    const std::string shown = served.FramePng(7, 1);

    EXPECT_TRUE(served.Post("/api/save", "{}")["saved"].is_string());
    EXPECT_FALSE(served.Get("/api/version")["dirty"]);
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(served.path));
    const nlohmann::json& params = saved["effect"]["params"];
    // Frame 5 at 10 frames a second is 0.5 s, so the new key falls between the two old ones, and
    // it carries no easing.
    EXPECT_EQ(params["Transform"], nlohmann::json::parse(R"({"keys": [[0, 10, "ease"], [0.5, 20], [1, 100]]})"));
    EXPECT_EQ(params["Swirl Angle"], nlohmann::json::parse(R"({"expression": "value + 10", "value": 70})"));
    EXPECT_EQ(params["Shape"], "Square");
    EXPECT_EQ(params["Color Gradient"]["stops"].size(), 3u);
    // The null layer's keys are not shown on the page, so saving has to write them back as they
    // were read.
    EXPECT_EQ(saved["layers"][0], nlohmann::json::parse(PROJECT)["layers"][0]);
    // Equal pixels mean the file holds all that this frame needs from the edits.
    EXPECT_EQ(Pixels(RenderedByCommand(served.path, 7, 1, (served.folder.dir / "saved.png").string())), Pixels(shown));

    const nlohmann::json pressed = served.Post("/api/press", R"({"button": "A/B Control Nulls"})");
    EXPECT_FALSE(pressed["changes"].empty());
    // The button changes the layer list: a control null now stands first, where Guide was.
    EXPECT_EQ(served.Get("/api/state")["layers"][0], "Morvix B Ctrl");
    // The position of the phrase has to equal the length of the text expected in front of it; a
    // message without the phrase gives npos and fails as well.
    EXPECT_EQ(served.Post("/api/press", R"({"button": "Nope"})", 404)["error"].get<std::string>().find("the buttons are"),
              std::string("the button: Nope: no parameter has this name; ").size());
}

TEST(PreviewServer, ServesTheProjectsFolderAndNothingOutsideIt)
{
    ServedProject served;
    ProjectFolder outside;
    outside.Write("secret.txt", "not for the page");
    // The link's own path is inside the folder, so only resolving it reveals that the file is
    // elsewhere.
    std::filesystem::create_symlink(outside.dir / "secret.txt", served.folder.dir / "link.txt");
    // A file inside the folder is served, which shows that the refusals below are not a general
    // failure.
    EXPECT_EQ(served.client->Get("/project/project.json")->body, ReadFile(served.path));
    // This path leads to the file only if both folders share a parent directory.
    const std::string escape = "../" + outside.dir.filename().string() + "/secret.txt";
    // Four ways out of the folder: a plain parent step, the same step percent-encoded, the link,
    // and an absolute path appended to the prefix.
    for (const std::string& path : {"/project/" + escape, "/project/%2e%2e/" + outside.dir.filename().string() + "/secret.txt",
                                    std::string("/project/link.txt"), "/project/" + (outside.dir / "secret.txt").string()}) {
        auto res = served.client->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        // Either status will do; what counts is that the outside file's text does not come back.
        EXPECT_TRUE(res->status == 403 || res->status == 404) << path << ": " << res->status;
        EXPECT_EQ(res->body.find("not for the page"), std::string::npos) << path;
    }
    EXPECT_EQ(served.client->Get("/project/missing.png")->status, 404);
    EXPECT_EQ(served.client->Get("/etc/passwd")->status, 404);
}

TEST(PreviewServer, NewerFrameRequestDropsAnOlderOneStillWaiting)
{
    ServedProject served;
    // A client of its own, because the first one is blocked in its request until the server
    // answers.
    httplib::Client second("127.0.0.1", served.server.port);
    // Written by the two request threads and read after both joins, so they need no lock.
    int olderStatus = 0, newerStatus = 0;
    std::string newerFrame;
    std::thread first, next;
    {
        // While this is held neither request can get the session, so both are still waiting when
        // the newer one arrives.
        std::lock_guard<std::mutex> busy(served.server.sessionLock);  // as if a render were running
        first = std::thread([&] {
            if (auto older = served.client->Get("/api/frame?frame=1&viewer=tab&request=1")) olderStatus = older->status;
        });
        // Tells whether the server has noted a request yet. The numbers have their own lock, so
        // they can be read while sessionLock is held.
        auto waiting = [&](long long request) {
            std::lock_guard<std::mutex> hold(served.server.newestLock);
            return served.server.newestRequest["tab"] >= request;
        };
        while (!waiting(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Started only once request 1 is noted; otherwise the order of arrival would be left to
        // chance.
        next = std::thread([&] {
            if (auto newer = second.Get("/api/frame?frame=2&viewer=tab&request=2")) {
                newerStatus = newer->status;
                newerFrame = newer->get_header_value("X-Frame");
            }
        });
        while (!waiting(2)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The joins come after the block that holds sessionLock; inside it they would wait for
    // requests that cannot finish.
    first.join();
    next.join();
    // The older request gets a 409 because a newer one from the same viewer arrived while it
    // waited; the newer one is rendered as usual.
    EXPECT_EQ(olderStatus, 409);
    EXPECT_EQ(newerStatus, 200);
    EXPECT_EQ(newerFrame, "2");
}

TEST(PreviewServer, ControlsAreDrawnByTheEffectAndItsEventsEditTheValue)
{
    ServedProject served;
    // Refers to the definition inside the session, which gives the control's size that the mouse
    // positions below are worked out from.
    const PF_ParamDef& gradient = served.preview.session->effect.defs[(size_t)FindParam(served.preview.session->effect, "Color Gradient")];
    auto drawn = served.client->Get("/api/control?param=Color%20Gradient&frame=0&viewer=tab");
    ASSERT_TRUE(drawn && drawn->status == 200) << (drawn ? drawn->body : "no answer");
    // Four bytes for each pixel of the control area.
    EXPECT_EQ(Pixels(drawn->body).size(), (size_t)gradient.ui_width * (size_t)gradient.ui_height * 4);

    // The body is put together as text, so anything passed in more has to begin with a comma.
    auto event = [&](const std::string& type, int x, int y, const std::string& more = "", int status = 200) {
        return served.Post("/api/control", R"({"param": "Color Gradient", "frame": 0, "viewer": "tab", "type": ")" + type +
                                               R"(", "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + more + "}",
                           status);
    };
    const int barY = 14;
    // The bar is inset by 4 pixels on both sides, so this is its centre, position 0.5. A width of
    // 208 would give 4 + 100 = 104.
    const int middle = 4 + (gradient.ui_width - 8) / 2;
    EXPECT_EQ(event("cursor", middle, barY)["cursor"], "crosshair");
    EXPECT_TRUE(event("click", middle, barY)["changed"]) << "a click on the bar adds a stop";
    // Moving 20 pixels to the right raises the stop's position above 0.5, which is checked below.
    event("drag", middle + 20, barY);
    event("release", middle + 20, barY);
    const int index = FindParam(served.preview.session->effect, "Color Gradient");
    nlohmann::json stops = Value(served.Get("/api/state?frame=0"), index)["value"]["stops"];
    // The project has stops at 0 and 1, so the added one takes index 1 between them. A wrong count
    // ends the test here, before that index is used.
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_GT(stops[1][0].get<double>(), 0.5) << "the drag moved the new stop";

    // A double click on a stop opens the picker; the browser's answer comes with the same click again.
    const int stopX = 4 + (int)std::lround((gradient.ui_width - 8) * stops[1][0].get<double>());
    const nlohmann::json asked = event("click", stopX, barY, R"(, "clicks": 2)");
    // No colour was sent, so the picker is asked for but not yet answered.
    EXPECT_FALSE(asked["picker"]["answered"]);
    EXPECT_TRUE(event("click", stopX, barY, R"(, "clicks": 2, "color": [0, 0.5, 1])")["picker"]["answered"]);
    stops = Value(served.Get("/api/state?frame=0"), index)["value"]["stops"];
    // The position is taken from the reply itself, so this checks the colour and the layout of a
    // stop: position, red, green, blue.
    EXPECT_EQ(stops[1], nlohmann::json::array({stops[1][0], 0, 0.5, 1}));
    EXPECT_TRUE(served.Get("/api/version")["dirty"]);

    EXPECT_NE(event("wiggle", 0, 0, "", 400)["error"].get<std::string>().find("\"type\""), std::string::npos);
    // Colour components reach from 0 to 1, so the 2 is refused with a message that names the
    // field.
    EXPECT_NE(event("click", 0, 0, R"(, "color": [2, 0, 0])", 400)["error"].get<std::string>().find("\"color\""), std::string::npos);
    // A slider has no area drawn by the effect, so asking for one is an error and not an empty
    // image.
    EXPECT_EQ(served.Get("/api/control?param=Transform&frame=0&viewer=tab", 400)["error"],
              "parameter \"Transform\" has no control area of its own");
}

}  // namespace
