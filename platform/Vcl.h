// Everything the program's own modules use of the layer, with its names
// in the global namespace, where the program reads them. So it never meets
// <windows.h>, whose HWND, DWORD and HICON are there with other types.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/ShellAPI.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Windows.h"

using namespace vcl;
