#include "platform/Entry.h"

#include "platform/Application.h"

#include <cstdio>
#include <exception>

// The program's entry point, which it defines. It is declared here alone:
// a Windows compiler gives every WinMain C linkage, so a declaration in a
// header would clash with the system's four-parameter one in <windows.h>.
int WinMain();

namespace vcl {

int RunProgram(Backend& backend)
{
    if (!backend.TakeListFolder())
        return 0;
    PlatformSession session(backend);
    return WinMain();
}

int StartProgram(const char* programName, const std::function<std::unique_ptr<Backend>()>& makeBackend)
{
    try {
        const std::unique_ptr<Backend> backend = makeBackend();
        return RunProgram(*backend);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: fatal error: %s\n", programName, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: fatal error: unexpected exception\n", programName);
    }
    return 70;
}

}  // namespace vcl
