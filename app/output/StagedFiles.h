// Frames written on the render threads as they finish, and put in place in frame order: each is
// written whole to a hidden file beside its own, then renamed over it when its turn comes, so
// the sequence on disk grows frame by frame while the files are encoded side by side.
#pragma once
#include <mutex>
#include <set>
#include <string>

namespace hostapp {

class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();  // removes every staged file not put in place
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Where the frame for path is written first: ".<name>.staged<extension>" in path's folder,
    // so its format is path's. Noted for removal until Commit.
    std::string Stage(const std::string& path);
    // Renames the staged file over path; throws std::runtime_error naming path on failure.
    void Commit(const std::string& path);

private:
    std::mutex lock_;
    std::set<std::string> staged_;
};

// The staged name of a path: ".f_0001.staged.png" for "f_0001.png".
std::string StagedPath(const std::string& path);

}  // namespace hostapp
