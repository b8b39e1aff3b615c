// The process entry point of the desktop program: the layer on Qt.
#include "platform/Entry.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv)
{
    // The program takes no arguments of Qt's: none of them reach Qt.
    return vcl::StartProgram(
        {.Name = "tokotoko-bell",
         .Places = "It reads its lists, time.dat and trans.dat, from the folder it is started in.\n"
                   "The desktop's menu starts it through tokotoko-bell-launch in\n"
                   "${XDG_CONFIG_HOME:-~/.config}/tokotoko-bell/, which that first makes with the\n"
                   "example lists of " TOKOTOKO_DATADIR "/tokotoko-bell/examples/.\n"
                   "Manual: man tokotoko-bell; README: " TOKOTOKO_DOCDIR "/.\n",
         .MakeBackend =
             [] {
                 if (!vcl::QtBackend::DisplayAvailable())
                     vcl::QtBackend::EndForNoDisplay("DISPLAY is not set");
                 return std::make_unique<vcl::QtBackend>();
             },
         .OpenOutput = {}},
        argc, argv);
}
