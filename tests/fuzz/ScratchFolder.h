// A folder of the fuzz target's own under the temporary folder, made on first use and removed with
// everything in it when the process exits (tools/fuzz.sh also removes what a crash leaves).
#pragma once
#include <unistd.h>
#include <filesystem>
#include <string>

struct ScratchFolder {
    std::filesystem::path path;

    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
