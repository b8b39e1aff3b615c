// The process's start, the same on every backend.
//
// A backend's `main` describes its start (ProgramStart) and hands over to
// StartProgram. The program takes no arguments: `--help` or `--version` as
// the first one is answered on standard output in place of a start, with
// status 0 and no backend made; any other argument is ignored. The program
// runs (WinMain) only in the one copy that holds its list folder: a start
// in a folder that another copy holds has told that copy, which comes to
// the front, and ends at once. The layer is set up around WinMain and
// taken down after it, so the program's exit processing runs as the
// session ends.
#pragma once

#include "platform/Backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

struct ProgramStart {
    // The command's name, in messages and in the answer to --version.
    const char* Name;
    // The lines of --help's answer that say, for this system, where the
    // lists are read and where the manual and the README are.
    const char* Places;
    std::function<std::unique_ptr<Backend>()> MakeBackend;
    // Called before an answer is written, where a window-system program
    // starts without standard output; may be empty.
    std::function<void()> OpenOutput;
};

// The answer to a start's arguments (argv[1] onwards), or nothing when the
// program is to run.
std::optional<std::string> CommandLineAnswer(const ProgramStart& start, int argc, const char* const* argv);

// Runs the program on `backend`: WinMain's result, or 0 for a start that
// found its folder held.
int RunProgram(Backend& backend);

// Answers the command line, or makes the backend and runs the program on
// it. An exception that gets this far (no backend could be made, or the
// layer failed outside every guard) is said in one line on stderr, after
// the command's name, and the status is 70, as for an internal software
// error.
int StartProgram(const ProgramStart& start, int argc, const char* const* argv);

}  // namespace vcl
