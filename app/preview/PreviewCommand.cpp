/*
 * Serves a project to the browser until a stop signal arrives. The HTTP server listens on its own
 * thread while the calling thread waits in sigwait, so stopping is ordinary code and not a signal
 * handler. RunPreview blocks the signals before Serve creates the session or a thread, and Serve
 * then binds, announces the address, listens, waits and shuts down in that order.
 */
#include "app/preview/PreviewCommand.h"
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"
#include "app/preview/PreviewServer.h"

// POSIX leaves it to the program to declare this; it is passed on so that the browser sees the
// same environment as this process.
extern char** environ;

namespace hostapp {

namespace {

// Opens the address in the desktop's browser without a shell between; a failure is only reported.
void OpenInBrowser(const std::string& address, std::ostream& err)
{
    std::string program = "xdg-open";
    // posix_spawnp wants a null-terminated array of non-const pointers. The address is one
    // argument of its own, so no character in it needs quoting.
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    // The call returns an error number directly, and zero means the child was started, not that a
    // page opened.
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        err << MESSAGE_PREFIX << "cannot start xdg-open; open " << address << " yourself\n";
}

// Both the mask in RunPreview and the sigwait in Serve use this set, so the signals blocked and
// the signals waited for stay the same.
sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void Serve(const PreviewOptions& options, std::ostream& out, std::ostream& err)
{
    PreviewSession preview(options.projectPath, options.pluginPath);
    PreviewServer server(preview);
    // Binding comes before the address is printed, because port 0 becomes a real port number here.
    BindPreviewServer(server, options.port);
    out << "previewing " << options.projectPath << " at " << PreviewAddress(server) << " (Ctrl+C stops)" << std::endl;
    if (options.open) OpenInBrowser(PreviewAddress(server), err);
    // Starts as true so that the loop below keeps waiting until the thread either has the server
    // running or reports that listening failed.
    std::atomic<bool> listened{true};
    std::thread listener([&] { listened = RunPreviewServer(server); });
    const sigset_t signals = StopSignals();
    int signal = 0;
    while (!server.http.is_running() && listened) std::this_thread::yield();
    sigwait(&signals, &signal);
    StopPreviewServer(server);
    // After the join the listener no longer uses the server or writes listened, so the result can
    // be read and the preview closed.
    listener.join();
    if (!listened) throw std::runtime_error("the server stopped listening on " + PreviewAddress(server));
    if (preview.dirty) err << MESSAGE_PREFIX << "stopped with unsaved changes; the project file was left as it was\n";
    ClosePreview(preview);
}

}  // namespace

int RunPreview(const PreviewOptions& options, std::ostream& out, std::ostream& err)
{
    // The signals are taken by sigwait alone: every thread started from here inherits the mask.
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return RunReported(err, [&]() { Serve(options, out, err); });
}

void AddPreviewCommand(CLI::App& app)
{
    auto options = std::make_shared<PreviewOptions>();
    CLI::App* cmd = AddCommand(app,
        "preview", "Show a project in the browser: the frame at any time, a timeline with play, and the effect's "
                   "controls, edited live and saved to the project file");
    AddProjectArgument(*cmd, options->projectPath);
    cmd->add_option("--port", options->port, "Port on 127.0.0.1 to serve on; 0 picks a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd->add_flag("--open", options->open, "Open the page in the desktop's browser");
    AddPluginOption(*cmd, options->pluginPath);
    cmd->callback([options]() { EndCommand(RunPreview(*options, std::cout, std::cerr)); });
}

}  // namespace hostapp
