// The window-system calls the program makes directly.
#pragma once

#include "platform/Backend.h"

namespace vcl {

// System metrics: the primary screen's size in pixels.
enum SystemMetric { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
int GetSystemMetrics(SystemMetric metric);

// Message-box sounds.
enum MessageBeepType { MB_OK = 0x00, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20 };
void MessageBeep(MessageBeepType type);

}  // namespace vcl

// The program's entry point, which start-up calls.
int WinMain();
