#include "app/AtomicFile.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace hostapp {

namespace {

// Every TemporaryFile not yet committed or removed, for the interruption watcher.
std::mutex g_temporaryLock;
std::set<std::string> g_temporaryNames;

std::string CannotWrite(const std::string& target, int error)
{
    return "cannot write '" + target + "': " + std::strerror(error);
}

// The file mkstemp made, readable like any new file (mkstemp gives 0600).
void GiveNewFileMode(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

void RemoveTemporaries(int signal)
{
    std::lock_guard<std::mutex> lock(g_temporaryLock);
    for (const std::string& name : g_temporaryNames) unlink(name.c_str());
    g_temporaryNames.clear();
    // Ends the process while the lock is held, so no file is committed or created after.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void StartInterruptionWatcher()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked here, before any thread starts, so every later thread inherits the mask and only
    // the watcher receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals]() {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        RemoveTemporaries(signal);
    }).detach();
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& path) : target(std::filesystem::absolute(path).string())
{
    const std::filesystem::path where(target);
    std::error_code ec;
    std::filesystem::create_directories(where.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder '" + where.parent_path().string() + "': " + ec.message());
    name = (where.parent_path() / ("." + where.filename().string() + ".XXXXXX")).string();
    std::lock_guard<std::mutex> lock(g_temporaryLock);
    descriptor = mkstemp(name.data());
    if (descriptor < 0)
        throw std::runtime_error("cannot create a file in '" + where.parent_path().string() + "': " + std::strerror(errno));
    GiveNewFileMode(descriptor);
    g_temporaryNames.insert(name);
}

TemporaryFile::~TemporaryFile()
{
    if (committed) return;
    std::lock_guard<std::mutex> lock(g_temporaryLock);
    if (descriptor >= 0) close(descriptor);
    unlink(name.c_str());
    g_temporaryNames.erase(name);
}

void TemporaryFile::Fail(int error) { throw std::runtime_error(CannotWrite(target, error)); }

void TemporaryFile::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) Fail(written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= (size_t)written;
    }
}

void TemporaryFile::Commit()
{
    if (fsync(descriptor) != 0) Fail(errno);
    const int closing = close(descriptor);
    descriptor = -1;
    if (closing != 0) Fail(errno);
    std::lock_guard<std::mutex> lock(g_temporaryLock);
    if (std::rename(name.c_str(), target.c_str()) != 0) Fail(errno);
    g_temporaryNames.erase(name);
    committed = true;
}

void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile& file)>& write)
{
    TemporaryFile file(path);
    write(file);
    file.Commit();
}

void WriteBytesAtomically(const std::string& path, const std::vector<unsigned char>& bytes)
{
    WriteFileAtomically(path, [&](TemporaryFile& file) { file.Write(bytes.data(), bytes.size()); });
}

void WatchInterruptions()
{
    static std::once_flag once;
    std::call_once(once, StartInterruptionWatcher);
}

}  // namespace hostapp
