/*
 * Translates the Win32 tray call into a TrayIconData for the backend, whose answer is returned;
 * fields without their flag keep their defaults.
 */
#include "platform/ShellAPI.h"

#include "platform/Backend.h"
#include "platform/Graphics.h"

#include <cstring>

namespace vcl {

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    // Commands run from 0 to 2, so after this test the mapping below can take whatever is neither
    // add nor modify as delete.
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAA) || message > NIM_DELETE)
        return 0;
    TrayIconData icon;
    icon.Window = data->hWnd;
    icon.Id = data->uID;
    if (data->uFlags & NIF_MESSAGE)
        icon.CallbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON)
        if (const std::string* picture = IconData(data->hIcon))
            icon.IconFile = *picture;
    if (data->uFlags & NIF_TIP)
        icon.Tip = AnsiString(std::string_view(data->szTip, strnlen(data->szTip, sizeof data->szTip)));
    const TrayCommand command = message == NIM_ADD      ? TrayCommand::Add
                                : message == NIM_MODIFY ? TrayCommand::Modify
                                                        : TrayCommand::Delete;
    return CurrentBackend().Tray().Notify(command, icon);
}

}  // namespace vcl
