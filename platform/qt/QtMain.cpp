// The process entry point of the desktop program: the layer on Qt.
#include "platform/Application.h"
#include "platform/Windows.h"
#include "platform/qt/QtBackend.h"

#include <cstdio>
#include <exception>

int main()
{
    // The program takes no arguments: none of them reach Qt either.
    if (!vcl::QtBackend::DisplayAvailable())
        vcl::QtBackend::EndForNoDisplay("DISPLAY is not set");
    try {
        vcl::QtBackend backend;
        // One copy per list folder: a second start there shows the first
        // copy and ends, before any window.
        if (!backend.TakeFolder())
            return 0;
        vcl::PlatformSession session(backend);
        return WinMain();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tokotoko-bell: fatal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tokotoko-bell: fatal error: unexpected exception\n");
    }
    return 70;
}
