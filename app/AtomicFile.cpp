/*
 * Fills a temporary file in the target's own folder and then renames it over the target. Once that
 * file exists, both ways of failing go through a handler that removes it before the error goes on.
 */
#include "app/AtomicFile.h"
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hostapp {

namespace {

// Creates a unique temporary file beside the target, readable like any new file.
std::string CreateTemporaryBeside(const std::filesystem::path& target)
{
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the chosen letters over the six X's in place, so afterwards name holds the
    // real path.
    int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot create a file in '" + target.parent_path().string() + "'");
    // The mask can only be read by setting it, so it is set to 0 and put straight back. mkstemp
    // grants access to the owner alone; a mask of 022 turns 0666 into 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return name;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(const std::string& temporary)>& write)
{
    // An absolute path has a parent folder even when the caller gives a bare name such as
    // "out.json".
    const std::filesystem::path target = std::filesystem::absolute(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder '" + target.parent_path().string() + "': " + ec.message());
    const std::string temporary = CreateTemporaryBeside(target);
    try {
        write(temporary);
        std::filesystem::rename(temporary, target);
    } catch (const std::filesystem::filesystem_error& e) {
        // Passing ec keeps a failed removal from throwing in place of the error being reported.
        std::filesystem::remove(temporary, ec);
        throw std::runtime_error("cannot write '" + path + "': " + e.code().message());
    } catch (...) {
        std::filesystem::remove(temporary, ec);
        throw;
    }
}

}  // namespace hostapp
