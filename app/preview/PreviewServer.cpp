/*
 * Answers the preview page's requests by passing them to the session's functions and turning
 * results and exceptions into HTTP responses. Handlers run on the HTTP library's worker threads;
 * sessionLock lets one at a time use the session, and newestLock guards the record of each
 * viewer's latest frame request. A request first passes CheckSender, then its route.
 * BindPreviewServer has to run before RunPreviewServer, since it adds the routes and sets the port
 * that CheckSender and PreviewAddress read.
 */
#include "app/preview/PreviewServer.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include "app/hosting/HostError.h"
#include "app/project/ProjectError.h"
#include "app/preview/PreviewPage.h"

namespace hostapp {

namespace {

const char* const LOOPBACK = "127.0.0.1";

void SendJson(httplib::Response& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message)
{
    SendJson(res, status, nlohmann::json{{"error", message}});
}

// Runs a handler and turns what it throws into an answer: a refused request with its status, any
// other failure (the effect's or the host's) as 500 with its message.
template <typename Handle>
void Answer(httplib::Response& res, Handle handle)
{
    // PreviewError has its own clause because it carries the status to send; what remains is
    // answered as 500.
    try {
        handle();
    } catch (const PreviewError& error) {
        SendError(res, error.status, error.what());
    } catch (const std::exception& error) {
        SendError(res, 500, error.what());
    }
}

// A query parameter as JSON: a number where it reads as one, otherwise its text; null when absent.
nlohmann::json QueryValue(const httplib::Request& req, const char* name)
{
    if (!req.has_param(name)) return nullptr;
    const std::string text = req.get_param_value(name);
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    // The text 12 becomes the number 12 and abc stays text. Text that parses as a JSON string is
    // returned as it was sent, with its quotes. Other JSON, such as true or null, comes back
    // parsed.
    return value.is_discarded() || value.is_string() ? nlohmann::json(text) : value;
}

nlohmann::json RequireBody(const httplib::Request& req)
{
    // The parse error is rethrown as a PreviewError so that Answer reports 400 and not 500.
    try {
        return nlohmann::json::parse(req.body);
    } catch (const nlohmann::json::parse_error& error) {
        throw PreviewError(400, std::string("malformed JSON: ") + error.what());
    }
}

bool OneOf(const std::string& value, const std::vector<std::string>& allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// A page on another site can make the browser send requests here, under a name that resolves to
// this machine or through a form: only requests addressed to this server, and changes sent as JSON
// from its own page, are answered.
httplib::Server::HandlerResponse CheckSender(const PreviewServer& server, const httplib::Request& req,
                                             httplib::Response& res)
{
    const std::string port = std::to_string(server.port);
    const std::vector<std::string> hosts{std::string(LOOPBACK) + ":" + port, "localhost:" + port};
    if (!OneOf(req.get_header_value("Host"), hosts)) {
        SendError(res, 403, "this server answers requests to " + PreviewAddress(server) + " only");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Requests other than POST need no more than the Host check, so a route that edits or saves
    // the project has to be a POST to get the checks below.
    if (req.method != "POST") return httplib::Server::HandlerResponse::Unhandled;
    if (req.has_header("Origin") && !OneOf(req.get_header_value("Origin"), {"http://" + hosts[0], "http://" + hosts[1]})) {
        SendError(res, 403, "changes are accepted from the preview's own page only");
        return httplib::Server::HandlerResponse::Handled;
    }
    // rfind at position 0 is a prefix test, so "application/json; charset=utf-8" passes too. An
    // HTML form cannot send this type. The check also covers posts whose handler ignores the body,
    // such as /api/save.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        SendError(res, 415, "expected a JSON body (Content-Type: application/json)");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Unhandled lets the request go on to its route; Handled ends it with the response already
    // filled in.
    return httplib::Server::HandlerResponse::Unhandled;
}

// The file at a path inside the project's folder, or an error: nothing outside the folder is served,
// whatever the path's dots or links say.
void SendProjectFile(const PreviewServer& server, const std::string& relative, httplib::Response& res)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::canonical(fs::absolute(server.preview.session->project.file).parent_path(), error);
    // relative_path drops a leading slash, since joining an absolute path would replace the
    // folder. weakly_canonical accepts a path that does not exist, so a missing file gets as far
    // as the 404 below.
    const fs::path file = fs::weakly_canonical(folder / fs::path(relative).relative_path(), error);
    // The comparison goes by path components. For the folder /a/b, the file /a/b/c.png matches to
    // the folder's end and is inside; /a/bc/x.png differs at bc and is outside, though a plain
    // string prefix would match.
    const auto outside = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first != folder.end();
    if (error || outside) return SendError(res, 403, "'" + relative + "' is outside the project's folder");
    if (!fs::is_regular_file(file)) return SendError(res, 404, "the project's folder holds no file '" + relative + "'");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return SendError(res, 500, "cannot read '" + relative + "'");
    const std::string ext = file.extension().string();
    // The extension is compared with its case, so an ending such as .PNG goes out as
    // application/octet-stream.
    const char* type = ext == ".png" ? "image/png" : ext == ".json" ? "application/json" : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg" : "application/octet-stream";
    res.set_content(bytes, type);
}

// Marks the viewer's newest frame request; true when this request is still the newest.
bool IsNewest(PreviewServer& server, const std::string& viewer, long long request, bool mark)
{
    // A lock apart from sessionLock, so a new request can be recorded while a render holds the
    // session. SendFrame takes this one while holding sessionLock, so code holding newestLock must
    // not wait for sessionLock.
    std::lock_guard<std::mutex> hold(server.newestLock);
    // A viewer seen for the first time gets an entry of 0.
    long long& newest = server.newestRequest[viewer];
    if (mark && request > newest) newest = request;
    return request >= newest;
}

// Renders one frame unless the same viewer has since asked for a newer one. If requests 6 and 7
// arrive while 5 is rendering, both are recorded and wait for the session. When 6 gets the lock it
// finds 7 recorded and is answered with 409, and 7 is rendered.
void SendFrame(PreviewServer& server, const httplib::Request& req, httplib::Response& res)
{
    const std::string viewer = req.get_param_value("viewer");
    const nlohmann::json request = QueryValue(req, "request");
    const long long sequence = request.is_number_integer() ? request.get<long long>() : 0;
    // Without a viewer name or an integer request number there is nothing to order by, and the
    // frame is rendered whatever else is waiting.
    const bool ordered = !viewer.empty() && request.is_number_integer();
    // Recorded before waiting for the session, or the requests already in the queue could not tell
    // that they are outdated.
    if (ordered) IsNewest(server, viewer, sequence, true);
    std::lock_guard<std::mutex> hold(server.sessionLock);
    // Checked again under the session lock, as newer requests may have come during the wait.
    if (ordered && !IsNewest(server, viewer, sequence, false))
        return SendError(res, 409, "a newer frame was asked for before this one was started");
    const A_long frame = RequireFrame(server.preview, QueryValue(req, "frame"));
    const nlohmann::json downsample = QueryValue(req, "downsample");
    if (!downsample.is_null() && !downsample.is_number_integer())
        throw PreviewError(400, "\"downsample\": expected 1, 2 or 4, got " + Describe(downsample));
    const PreviewFrame shown = RenderPreview(server.preview, frame, downsample.is_null() ? 1 : downsample.get<int>());
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Render-Milliseconds", std::to_string(shown.milliseconds));
    res.set_header("X-Frame", std::to_string(frame));
    res.set_content(reinterpret_cast<const char*>(shown.png.data()), shown.png.size(), "image/png");
}

// The handlers keep references to the server and its preview, so both must outlive the listening.
void AddRoutes(PreviewServer& server)
{
    httplib::Server& http = server.http;
    PreviewSession& preview = server.preview;
    http.set_pre_routing_handler([&server](const httplib::Request& req, httplib::Response& res) {
        return CheckSender(server, req, res);
    });
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(PREVIEW_PAGE, sizeof PREVIEW_PAGE, "text/html; charset=utf-8");
    });
    http.Get("/api/params", [&](const httplib::Request&, httplib::Response& res) {
        Answer(res, [&] {
            std::lock_guard<std::mutex> hold(server.sessionLock);
            SendJson(res, 200, PreviewParams(preview));
        });
    });
    http.Get("/api/state", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] {
            std::lock_guard<std::mutex> hold(server.sessionLock);
            const nlohmann::json frame = QueryValue(req, "frame");
            // A missing frame parameter means frame 0; one that is given goes through
            // RequireFrame.
            SendJson(res, 200, PreviewState(preview, frame.is_null() ? 0 : RequireFrame(preview, frame)));
        });
    });
    http.Get("/api/version", [&](const httplib::Request&, httplib::Response& res) {
        // Held for both fields, so the version and the dirty flag belong to the same moment.
        std::lock_guard<std::mutex> hold(server.sessionLock);
        SendJson(res, 200, nlohmann::json{{"version", preview.version}, {"dirty", preview.dirty}});
    });
    http.Get("/api/frame", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] { SendFrame(server, req, res); });
    });
    http.Post("/api/param", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] {
            // The body is parsed before the lock is taken, so malformed JSON is refused without
            // waiting for a render.
            const nlohmann::json body = RequireBody(req);
            std::lock_guard<std::mutex> hold(server.sessionLock);
            const std::string change = EditPreviewParam(preview, body);
            // Built while the lock is still held, so the version is the one this edit left and not
            // that of another tab's later edit.
            SendJson(res, 200, nlohmann::json{{"change", change}, {"version", preview.version}, {"dirty", preview.dirty}});
        });
    });
    http.Post("/api/press", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] {
            const nlohmann::json body = RequireBody(req);
            std::lock_guard<std::mutex> hold(server.sessionLock);
            const std::vector<std::string> changes = PressPreviewButton(preview, body);
            SendJson(res, 200, nlohmann::json{{"changes", changes}, {"version", preview.version}, {"dirty", preview.dirty}});
        });
    });
    http.Post("/api/save", [&](const httplib::Request&, httplib::Response& res) {
        Answer(res, [&] {
            std::lock_guard<std::mutex> hold(server.sessionLock);
            SavePreview(preview);
            SendJson(res, 200, nlohmann::json{{"saved", preview.session->project.file}, {"version", preview.version}, {"dirty", false}});
        });
    });
    http.Get("/api/control", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] {
            std::lock_guard<std::mutex> hold(server.sessionLock);
            const A_long frame = RequireFrame(preview, QueryValue(req, "frame"));
            const std::vector<unsigned char> png =
                DrawPreviewControl(preview, req.get_param_value("viewer"), QueryValue(req, "param"), frame);
            res.set_header("Cache-Control", "no-store");
            res.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
        });
    });
    http.Post("/api/control", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, [&] {
            const nlohmann::json body = RequireBody(req);
            std::lock_guard<std::mutex> hold(server.sessionLock);
            SendJson(res, 200, SendPreviewControlEvent(preview, body));
        });
    });
    http.Get(R"(/project/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
        SendProjectFile(server, req.matches[1].str(), res);
    });
    // The library also calls this for error responses that handlers have filled in. The test for
    // an empty body keeps messages such as the one for a missing project file.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404 && res.body.empty()) SendError(res, 404, "nothing is served at " + req.path);
    });
}

}  // namespace

int BindPreviewServer(PreviewServer& server, int port)
{
    AddRoutes(server);
    // With port 0 the system's choice is assigned to port inside the condition, and a result that
    // is not positive counts as failure. Any other port is tried as given.
    const bool bound = port == 0 ? (port = server.http.bind_to_any_port(LOOPBACK)) > 0 : server.http.bind_to_port(LOOPBACK, port);
    if (!bound)
        throw std::runtime_error("cannot listen on " + std::string(LOOPBACK) + ":" + std::to_string(port) +
                                 " (is another program using the port?); choose another with --port");
    // Set before listening starts, because CheckSender compares the Host header of each request
    // with this port.
    server.port = port;
    return port;
}

// Blocks the calling thread until the server stops, and needs a successful BindPreviewServer
// first.
bool RunPreviewServer(PreviewServer& server) { return server.http.listen_after_bind(); }

// Called from a thread other than the one blocked in RunPreviewServer, which then returns.
void StopPreviewServer(PreviewServer& server) { server.http.stop(); }

std::string PreviewAddress(const PreviewServer& server)
{
    return "http://" + std::string(LOOPBACK) + ":" + std::to_string(server.port) + "/";
}

}  // namespace hostapp
