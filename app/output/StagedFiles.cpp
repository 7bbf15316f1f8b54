/*
 * Stage notes a path and answers a hidden sibling name, Commit renames that sibling over the path,
 * and the destructor deletes whatever was staged but never committed.
 */
#include "app/output/StagedFiles.h"
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace hostapp {

std::string StagedPath(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.stem().string() + ".staged" + p.extension().string())).string();
}

StagedFiles::~StagedFiles()
{
    for (const std::string& path : staged_) {
        std::error_code ignored;
        std::filesystem::remove(StagedPath(path), ignored);
    }
}

std::string StagedFiles::Stage(const std::string& path)
{
    std::lock_guard guard(lock_);
    staged_.insert(path);
    return StagedPath(path);
}

void StagedFiles::Commit(const std::string& path)
{
    std::error_code error;
    std::filesystem::rename(StagedPath(path), path, error);
    // A failed rename throws before the erase, so the path stays noted and the destructor still
    // removes its staged file.
    if (error) throw std::runtime_error("cannot write '" + path + "': " + error.message());
    std::lock_guard guard(lock_);
    staged_.erase(path);
}

}  // namespace hostapp
