#include "platform/Windows.h"



namespace vcl {

int GetSystemMetrics(SystemMetric metric)
{
    const TSize size = CurrentBackend().ScreenSize();
    return metric == SM_CXSCREEN ? size.Width : size.Height;
}

void MessageBeep(MessageBeepType type)
{
    CurrentBackend().Beep(type == MB_ICONQUESTION ? BeepKind::Question
                          : type == MB_ICONHAND   ? BeepKind::Error
                                                  : BeepKind::Default);
}

}  // namespace vcl
