/*
 * Lets one process at a time hold the current directory, and opens files for reading at given
 * offsets. Take builds a mutex name and a window title from FolderIdentity: the first process
 * keeps both mutex and window until the Win32Folder is destroyed, while a later one looks the
 * window up by title and sends it a message that Procedure turns into the callback. Separately,
 * Win32FileSystem checks a file and passes its handle to a Win32InputFile, which closes it.
 */
#include "platform/win32/Win32Folder.h"

#include "platform/win32/Win32Text.h"

#include <cwctype>
#include <stdexcept>

namespace vcl {
namespace {

const wchar_t* const FolderClass = L"TokotokoBellFolder";

std::wstring Hex(std::uint64_t value)
{
    // Sixteen digits and the terminator: 0x1a2b becomes 0000000000001a2b.
    wchar_t text[17];
    swprintf(text, std::size(text), L"%016llx", static_cast<unsigned long long>(value));
    return text;
}

class Win32InputFile final : public InputFile {
public:
    Win32InputFile(HANDLE file, std::uint64_t size) : FFile(file), FSize(size) {}
    ~Win32InputFile() override { CloseHandle(FFile); }
    std::uint64_t Size() override { return FSize; }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t count) override
    {
        // The offset travels in the OVERLAPPED as two 32-bit halves: 0x100000005 gives OffsetHigh
        // 1 and Offset 5.
        OVERLAPPED at{};
        at.Offset = static_cast<::DWORD>(offset);
        at.OffsetHigh = static_cast<::DWORD>(offset >> 32);
        ::DWORD read = 0;
        // One call reads at most 1 GiB, which keeps the count within a DWORD, so a caller may get
        // fewer bytes than it asked for.
        const ::DWORD wanted = static_cast<::DWORD>(std::min<std::size_t>(count, 1u << 30));
        // With an OVERLAPPED, a read starting at the end of the file fails with ERROR_HANDLE_EOF.
        // That is reported as 0 bytes, other failures as nullopt.
        if (!ReadFile(FFile, into, wanted, &read, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::size_t>(0) : std::nullopt;
        return read;
    }

private:
    HANDLE FFile;
    std::uint64_t FSize;
};

}  // namespace

std::wstring FolderIdentity()
{
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Access 0 is enough to
    // query its information.
    HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        // An index of zero in both halves counts as no index, and the path is used instead.
        const bool known = GetFileInformationByHandle(folder, &information) &&
                           (information.nFileIndexHigh || information.nFileIndexLow);
        CloseHandle(folder);
        if (known)
            return Hex(information.dwVolumeSerialNumber) + L"-" +
                   Hex((std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
    }
    // The full path, in one case (Windows' file names ignore it), hashed
    // (FNV-1a).
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetFullPathNameW(L".", static_cast<::DWORD>(path.size()), path.data(), nullptr));
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash ^= static_cast<std::uint64_t>(std::towupper(c));
        hash *= 1099511628211ull;
    }
    // The prefix keeps a hashed path from ever equaling an identity made of serial number and
    // index.
    return L"path-" + Hex(hash);
}

Win32Folder::Win32Folder(std::function<void()> onAnotherStart)
    : FOnAnotherStart(std::move(onAnotherStart)), FStartedAgain(RegisterWindowMessageW(L"TokotokoBellStartedAgain"))
{
}

Win32Folder::~Win32Folder()
{
    if (FWindow)
        DestroyWindow(FWindow);
    if (FMutex)
        CloseHandle(FMutex);
}

bool Win32Folder::Take()
{
    const std::wstring identity = FolderIdentity();
    // The mutex is never waited on or owned: its existence alone marks the folder as taken.
    // CreateMutexW succeeds for an existing name too, so GetLastError tells the two cases apart.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\tokotoko-bell-" + identity).c_str());
    if (!mutex)
        throw std::runtime_error("cannot make the folder's mutex");
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        FMutex = mutex;
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = FolderClass;
            return RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        FWindow = CreateWindowExW(0, FolderClass, identity.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
        if (!FWindow)
            throw std::runtime_error("cannot make the folder's window");
        // Another start may run above the user's level.
        ChangeWindowMessageFilterEx(FWindow, FStartedAgain, MSGFLT_ALLOW, nullptr);
        return true;
    }
    // Keeping this handle would keep the name alive after the holder has ended.
    CloseHandle(mutex);
    // The holder makes its window just after its mutex: it may not be
    // there yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // With the Sleep below, the search goes on for about five seconds: 100 tries, 50 ms apart.
        if (::HWND holder = FindWindowW(FolderClass, identity.c_str())) {
            ::DWORD process = 0;
            GetWindowThreadProcessId(holder, &process);
            // Must come before the message, because the holder's callback runs while the message
            // is being handled.
            AllowSetForegroundWindow(process);
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(holder, FStartedAgain, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
                return false;
            break;
        }
        Sleep(50);
    }
    throw std::runtime_error("the copy running in this folder does not answer");
}

LRESULT CALLBACK Win32Folder::Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Stores the pointer given to CreateWindowExW. Messages that arrive earlier find null and get
    // the default handling.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Win32Folder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && msg == self->FStartedAgain) {
        self->FOnAnotherStart();
        return 1;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

std::unique_ptr<InputFile> Win32FileSystem::OpenForReading(const AnsiString& name)
{
    HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return nullptr;
    }
    // The size is read just once: while this handle is open, its share mode keeps others from
    // opening the file for writing.
    return std::make_unique<Win32InputFile>(file, static_cast<std::uint64_t>(size.QuadPart));
}

}  // namespace vcl
