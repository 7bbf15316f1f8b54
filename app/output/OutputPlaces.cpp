/*
 * Decides, before any rendering, whether a file may be written at a given path. ProjectInputFiles
 * lists the paths a project reads, and CheckOutputPlace takes such a list to refuse an output that
 * is one of them. An existing output must then be a regular, writable file, and in every accepted
 * case its folder must be usable too. Nothing is created or changed, so the answer holds only for
 * the moment of the call.
 */
#include "app/output/OutputPlaces.h"
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hostapp {

namespace {

// Device and inode identify a file whatever its name, so a symbolic link, a hard link or another
// spelling of an input's path is recognised.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Write permission as the mode bits say, even for a user whom the system lets write anywhere:
// a file marked read-only is not replaced.
bool Writable(const std::string& path, const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
}

void CheckFolder(const std::filesystem::path& file)
{
    std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    std::error_code ec;
    // Climbs to the nearest folder that exists: for /a/b/out.png with only /a present, /a is
    // checked. Comparing with the parent stops the climb at the root.
    while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() && folder != folder.parent_path())
        folder = folder.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("cannot write '" + file.string() + "': '" + folder.string() + "' is not a folder");
    struct stat info {};
    // Creating a file in a folder needs search permission as well as write permission.
    if (stat(folder.c_str(), &info) != 0 || !Writable(folder.string(), info) || access(folder.c_str(), X_OK) != 0)
        throw std::runtime_error("cannot write '" + file.string() + "': the folder '" + folder.string() +
                                 "' is not writable");
}

}  // namespace

std::vector<std::string> ProjectInputFiles(const Project& project)
{
    std::vector<std::string> inputs{project.file};
    for (const ProjectLayer& layer : project.layers) inputs.insert(inputs.end(), layer.files.begin(), layer.files.end());
    return inputs;
}

void CheckOutputPlace(const std::string& path, const std::vector<std::string>& inputs)
{
    struct stat output {};
    // Where nothing can be found at the path there is no file to overwrite, so only the folder
    // matters.
    if (stat(path.c_str(), &output) != 0) return CheckFolder(path);
    for (const std::string& input : inputs) {
        struct stat read {};
        // An input that cannot be found is skipped, as it cannot be the existing output.
        if (stat(input.c_str(), &read) == 0 && SameFile(output, read))
            throw std::runtime_error("refusing to write '" + path + "': the project reads it (" + input + ")");
    }
    if (!S_ISREG(output.st_mode)) throw std::runtime_error("cannot write '" + path + "': it is not a regular file");
    if (!Writable(path, output)) throw std::runtime_error("cannot write '" + path + "': the file is read-only");
    CheckFolder(path);
}

}  // namespace hostapp
