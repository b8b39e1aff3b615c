// The list folder on Windows: its files, read through the Win32 file API,
// and the one copy of the program that may run there.
//
// A folder is known by its identity, the volume's serial number and the
// folder's file index, so every path to it names the same folder (its
// full path, hashed, where the file system gives no index). The copy that
// holds it owns the named mutex Local\tokotoko-bell-<identity> and a
// hidden window of the class TokotokoBellFolder titled with the identity;
// a later start that finds the mutex there finds that window, lets its
// process take the foreground, and sends it the registered message
// "TokotokoBellStartedAgain", which the holder reports. Nothing is
// written into the folder, and the mutex goes with its process however
// that ends.
#pragma once

#include <windows.h>

#include "platform/Backend.h"

#include <functional>
#include <string>

namespace vcl {

class Win32Folder {
public:
    explicit Win32Folder(std::function<void()> onAnotherStart);
    ~Win32Folder();
    Win32Folder(const Win32Folder&) = delete;
    Win32Folder& operator=(const Win32Folder&) = delete;

    // Takes the current directory for this process, or tells the copy that
    // holds it of this start. True when this process holds it now, false
    // when another copy does and has been told. Throws std::runtime_error
    // when that copy does not answer within a few seconds.
    bool Take();

private:
    static LRESULT CALLBACK Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    std::function<void()> FOnAnotherStart;
    UINT FStartedAgain;
    HANDLE FMutex = nullptr;
    ::HWND FWindow = nullptr;
};

// Files opened with CreateFileW, sharing them with readers alone: a file
// another program has open for writing is refused, as is anything but a
// regular file.
class Win32FileSystem final : public FileSystem {
public:
    std::unique_ptr<InputFile> OpenForReading(const AnsiString& name) override;
};

// The identity of the current directory, as a name's part.
std::wstring FolderIdentity();

}  // namespace vcl
