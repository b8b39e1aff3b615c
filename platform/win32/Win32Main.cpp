// The process entry point of the Windows program: the layer on Win32.
#include "platform/Entry.h"
#include "platform/win32/Win32Backend.h"

int main()
{
    return vcl::StartProgram("tokotoko-bell", [] { return std::make_unique<vcl::Win32Backend>(); });
}
