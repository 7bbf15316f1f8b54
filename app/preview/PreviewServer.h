// The preview's HTTP server: the page, its JSON and PNG endpoints, and the project folder's files,
// on the loopback interface only. Every request that touches the session takes one lock, so the
// tabs of several browsers share one state.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <httplib.h>
#include "app/preview/PreviewSession.h"

namespace hostapp {

struct PreviewServer {
    explicit PreviewServer(PreviewSession& preview_) : preview(preview_) {}

    PreviewSession& preview;
    std::mutex sessionLock;
    // The newest frame request of each viewer (a tab), so that a render still waiting for the
    // lock when a newer one arrives is dropped.
    std::mutex newestLock;
    std::map<std::string, long long> newestRequest;
    httplib::Server http;
    int port = 0;
};

// Sets up the routes and binds 127.0.0.1:port (0: a free port the system picks); returns the port.
// Throws std::runtime_error when the port cannot be had.
int BindPreviewServer(PreviewServer& server, int port);
// Answers requests until StopPreviewServer; returns false when the server could not listen.
bool RunPreviewServer(PreviewServer& server);
void StopPreviewServer(PreviewServer& server);

// The page's address: "http://127.0.0.1:PORT/".
std::string PreviewAddress(const PreviewServer& server);

}  // namespace hostapp
