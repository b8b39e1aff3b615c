// The process's start, the same on every backend.
//
// A backend's `main` makes nothing but its backend and hands over to
// StartProgram. The program runs (WinMain) only in the one copy that holds
// its list folder: a start in a folder that another copy holds has told
// that copy, which comes to the front, and ends at once. The layer is set
// up around WinMain and taken down after it, so the program's exit
// processing runs as the session ends.
#pragma once

#include "platform/Backend.h"

#include <functional>
#include <memory>

namespace vcl {

// Runs the program on `backend`: WinMain's result, or 0 for a start that
// found its folder held.
int RunProgram(Backend& backend);

// Makes the backend and runs the program on it. An exception that gets
// this far (no backend could be made, or the layer failed outside every
// guard) is said in one line on stderr, after `programName`, and the
// status is 70, as for an internal software error.
int StartProgram(const char* programName, const std::function<std::unique_ptr<Backend>()>& makeBackend);

}  // namespace vcl
