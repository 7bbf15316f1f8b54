/*
 * Turns the way a command ends into a process exit status. A subcommand's callback runs inside
 * app.parse, gets its status from RunReported and hands it to EndCommand. A failure then travels
 * as a thrown CommandEnded up through the parser to RunCommandLine, while success simply returns.
 */
#include "app/CommandStatus.h"
#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

// Carries a subcommand's status out of its callback, past the parser.
struct CommandEnded {
    int status;
};

}  // namespace

const char* const EXIT_STATUS_HELP =
    "Exit status: 0 success, 1 the command failed (the message names the file or value), "
    "2 a wrong command line.";

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description)
{
    CLI::App* command = app.add_subcommand(name, description);
    command->footer(EXIT_STATUS_HELP);
    return command;
}

CLI::Validator NotBelow(double least)
{
    std::ostringstream bound;
    bound << least;
    // The bound is captured as text too, so that messages show it as a stream prints it: 0.5, not
    // the 0.500000 of std::to_string.
    return CLI::Validator(
        [least, bound = bound.str()](std::string& value) {
            double number = 0.0;
            // An empty string tells CLI11 that the value passed. NaN is refused, since it compares
            // false with any bound.
            if (CLI::detail::lexical_cast(value, number) && number >= least) return std::string();
            return "expected a number of " + bound + " or more, not " + value;
        },
        ">=" + bound.str());
}

int RunReported(std::ostream& err, const std::function<void()>& body)
{
    // The std::exception handler must stay last: it would also match std::invalid_argument and
    // turn its status 2 into 1.
    try {
        body();
        return EXIT_STATUS_SUCCESS;
    } catch (const std::invalid_argument& error) {
        err << MESSAGE_PREFIX << error.what() << "\n";
        return EXIT_STATUS_USAGE;
    } catch (const ProjectError& error) {
        err << MESSAGE_PREFIX << error.what() << "\n";
        return error.inCommandLine ? EXIT_STATUS_USAGE : EXIT_STATUS_FAILED;
    } catch (const std::exception& error) {
        err << MESSAGE_PREFIX << error.what() << "\n";
        return EXIT_STATUS_FAILED;
    }
}

int RunCommandLine(CLI::App& app, int argc, char** argv)
{
    // CLI::Success derives from CLI::ParseError, so its handler comes first; otherwise --help
    // would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CommandEnded& ended) {
        return ended.status;
    } catch (const CLI::Success& done) {
        return app.exit(done);  // --help or --version, printed on stdout
    } catch (const CLI::ParseError& error) {
        std::cerr << MESSAGE_PREFIX << error.what() << "\n"
                  << MESSAGE_PREFIX << "run 'morvix --help' or 'morvix COMMAND --help' for the options\n";
        return EXIT_STATUS_USAGE;
    }
    return EXIT_STATUS_SUCCESS;
}

void EndCommand(int status)
{
    // Call this only from within app.parse, because the handler for CommandEnded is in
    // RunCommandLine.
    if (status != EXIT_STATUS_SUCCESS) throw CommandEnded{status};
}

}  // namespace hostapp
