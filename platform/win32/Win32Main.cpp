// The process entry point of the Windows program: the layer on Win32.
#include "platform/Entry.h"
#include "platform/win32/Win32Backend.h"

#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
    return vcl::StartProgram(
        {.Name = "tokotoko-bell",
         .Places = "It reads its lists, time.dat and trans.dat, from the folder it is started in.\n"
                   "The Start-menu shortcut of its installer starts it in %APPDATA%\\tokotoko-bell,\n"
                   "made with the example lists at the installation. README.txt beside\n"
                   "tokotoko-bell.exe tells more.\n",
         .MakeBackend = [] { return std::make_unique<vcl::Win32Backend>(); },
         // A window-system program gets no console: an answer goes to the
         // standard output it was given (redirected, or wine's), else to
         // the console of the command prompt it was started from, and
         // when there is neither, nowhere.
         .OpenOutput =
             [] {
                 const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
                 if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
                     std::freopen("CONOUT$", "w", stdout);
             }},
        argc, argv);
}
