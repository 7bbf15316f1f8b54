// Warnings: something the user should know that does not stop the command.
#pragma once
#include <ostream>
#include <string>

namespace hostapp {

// Prints "morvix: warning: <message>" on the current warning stream (stderr unless a
// WarningStream is alive), each distinct message once. Safe from any thread.
void Warn(const std::string& message);

// While alive, warnings go to stream, and the record of those already given starts empty.
struct WarningStream {
    explicit WarningStream(std::ostream& stream);
    ~WarningStream();
    WarningStream(const WarningStream&) = delete;
    WarningStream& operator=(const WarningStream&) = delete;

private:
    std::ostream* previous;
};

}  // namespace hostapp
