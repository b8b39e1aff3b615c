/*
 * Turns the command line into a process status, either by printing an answer or by running WinMain
 * inside a session on a new backend. StartProgram asks CommandLineAnswer first and goes on to
 * RunProgram only when that returns nothing. Exceptions from either path end in StartProgram's
 * handlers.
 */
#include "platform/Entry.h"

#include "platform/Application.h"

#include <cstdio>
#include <exception>
#include <string_view>

#ifndef TOKOTOKO_VERSION
#error "the build names the version (TOKOTOKO_VERSION)"
#endif

// The program's entry point, which it defines. It is declared here alone:
// a Windows compiler gives every WinMain C linkage, so a declaration in a
// header would clash with the system's four-parameter one in <windows.h>.
int WinMain();

namespace vcl {

std::optional<std::string> CommandLineAnswer(const ProgramStart& start, int argc, const char* const* argv)
{
    // With argc 1, argv[1] is the array's closing null, from which no string_view may be built.
    if (argc < 2)
        return std::nullopt;
    const std::string_view first = argv[1];
    const std::string name = start.Name;
    if (first == "--version")
        return name + " " TOKOTOKO_VERSION "\n";
    if (first == "--help")
        return "Usage: " + name + " [--help | --version]\n"
               "A departure reminder for one bus or train: pick the departure and how many\n"
               "minutes ahead to be told, and when that time comes a flashing, beeping alert\n"
               "counts the minutes down. Hidden, it waits in the system tray. Any other\n"
               "argument is ignored.\n\n" +
               start.Places;
    return std::nullopt;
}

int RunProgram(Backend& backend)
{
    if (!backend.TakeListFolder())
        return 0;
    // Its destructor runs after WinMain returns or throws, while the caller's backend still
    // exists.
    PlatformSession session(backend);
    return WinMain();
}

int StartProgram(const ProgramStart& start, int argc, const char* const* argv)
{
    try {
        if (const std::optional<std::string> answer = CommandLineAnswer(start, argc, argv)) {
            // Calling an empty std::function would throw bad_function_call.
            if (start.OpenOutput)
                start.OpenOutput();
            std::fputs(answer->c_str(), stdout);
            // Output may be buffered, so a full disk can first show here, giving 70.
            return std::fflush(stdout) == 0 ? 0 : 70;
        }
        // Local to the try block, so the backend is destroyed before a handler prints.
        const std::unique_ptr<Backend> backend = start.MakeBackend();
        return RunProgram(*backend);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: fatal error: %s\n", start.Name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: fatal error: unexpected exception\n", start.Name);
    }
    return 70;
}

}  // namespace vcl
