// Files written whole or not at all, and no temporary file left behind by an interruption.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace hostapp {

// A new file beside a target ("folder/.name.XXXXXX") that replaces the target on Commit and is
// removed otherwise: when destroyed, or on SIGINT / SIGTERM once WatchInterruptions runs.
class TemporaryFile {
public:
    // Creates the target's folder and the file; throws std::runtime_error naming what failed.
    explicit TemporaryFile(const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Name() const { return name; }
    // Open for writing; a writer that opens Name() itself may ignore it.
    int Descriptor() const { return descriptor; }
    // Writes all bytes through the descriptor; throws "cannot write 'target': <reason>".
    void Write(const void* data, size_t size);
    // Flushes the file to the disk, closes it and renames it over the target; any failure
    // (a full disk seen only now) throws "cannot write 'target': <reason>" and removes the file.
    void Commit();

private:
    [[noreturn]] void Fail(int error);
    std::string target, name;
    int descriptor = -1;
    bool committed = false;
};

// Fills a TemporaryFile for path and commits it.
void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile& file)>& write);
// Writes bytes as the whole file at path.
void WriteBytesAtomically(const std::string& path, const std::vector<unsigned char>& bytes);

// From now on SIGINT and SIGTERM remove every live TemporaryFile and then end the process as
// the signal does (a shell reports 130 or 143). A command that writes files calls it before it
// starts any thread (the threads inherit the blocked signals); later calls do nothing.
void WatchInterruptions();

}  // namespace hostapp
