/*
 * Keeps the process-wide backend pointer, which is not owned here, and writes the one-copy warning
 * to stderr.
 */
#include "platform/Backend.h"

#include <cstdio>
#include <stdexcept>

namespace vcl {

namespace {
Backend* current = nullptr;
}

Backend& CurrentBackend()
{
    // Null before a session starts and again after it ends.
    if (!current)
        throw std::logic_error("no backend: the layer is used outside a PlatformSession");
    return *current;
}

void SetCurrentBackend(Backend* backend) { current = backend; }

void SayRunningWithoutOneCopy(const std::runtime_error& why)
{
    std::fprintf(stderr, "tokotoko-bell: %s; running without looking for a copy already running here\n", why.what());
}

}  // namespace vcl
