// Frames written on the render threads as they finish, and put in place in frame order: each is
// written whole to a hidden temporary file beside its own, then renamed over it when its turn
// comes, so the sequence on disk grows frame by frame while the files are encoded side by side.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "app/AtomicFile.h"

namespace hostapp {

class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles() = default;  // every staged file not put in place is removed
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes of path's file to a new temporary file beside it (removed on an
    // interruption, as every TemporaryFile is); throws std::runtime_error naming path.
    void Stage(const std::string& path, const std::vector<unsigned char>& bytes);
    // Puts the staged file in place; throws std::runtime_error naming path on failure.
    void Commit(const std::string& path);

private:
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<TemporaryFile>> staged_;
};

}  // namespace hostapp
