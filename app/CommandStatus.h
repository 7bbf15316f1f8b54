// How every morvix command ends: its exit status and its messages on stderr.
#pragma once
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include "app/CommandLineParser.h"

namespace hostapp {

constexpr int EXIT_STATUS_SUCCESS = 0;
constexpr int EXIT_STATUS_FAILED = 1;  // the command ran and failed: a bad project, an unwritable file
constexpr int EXIT_STATUS_USAGE = 2;   // the command line itself is wrong

// A wrong argument or option value, found after the command line was parsed. Checks of option
// values throw it or std::invalid_argument; both end the command with EXIT_STATUS_USAGE.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Every message on stderr starts with this.
constexpr const char* MESSAGE_PREFIX = "morvix: ";

// The text of --help's last lines: what the exit statuses mean.
extern const char* const EXIT_STATUS_HELP;

// A subcommand with the exit statuses in its --help.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description);

// An option check: the value is a number not below least. (CLI11's own checks of this kind quote
// their whole range, up to the largest double.)
CLI::Validator NotBelow(double least);

// Runs body and returns its exit status: 0, or after printing "morvix: <what>" on err, 2 for
// a std::invalid_argument (a UsageError) or an option's ProjectError, 1 for any other exception.
int RunReported(std::ostream& err, const std::function<void()>& body);

// Parses the command line and runs the chosen subcommand; returns the exit status. Parse errors
// are usage errors, printed as "morvix: <what>" with a pointer to --help.
int RunCommandLine(CLI::App& app, int argc, char** argv);

// The status a subcommand's callback reports to RunCommandLine.
void EndCommand(int status);

}  // namespace hostapp
