// The process entry point of the desktop program: the layer on Qt.
#include "platform/Entry.h"
#include "platform/qt/QtBackend.h"

int main()
{
    // The program takes no arguments: none of them reach Qt either.
    if (!vcl::QtBackend::DisplayAvailable())
        vcl::QtBackend::EndForNoDisplay("DISPLAY is not set");
    return vcl::StartProgram("tokotoko-bell", [] { return std::make_unique<vcl::QtBackend>(); });
}
