#include "platform/ListFile.h"

#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

bool HasNonAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (FFd >= 0)
            close(FFd);
    }
    int Get() const { return FFd; }

private:
    int FFd;
};

}  // namespace

std::vector<AnsiString> SplitListText(std::string_view bytes)
{
    std::string converted;
    if (HasNonAscii(bytes) && IsValidUtf8(bytes)) {
        converted = AnsiString::FromUtf8(bytes).Bytes();
        bytes = converted;
    }
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);

    std::vector<AnsiString> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(Cp932Prefix(bytes.substr(start), MaxLineBytes));
            break;
        }
        lines.emplace_back(Cp932Prefix(bytes.substr(start, end - start), MaxLineBytes));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

std::string ReadWholeFile(const AnsiString& fileName)
{
    // Non-blocking open, so that a FIFO of that name cannot hang start-up.
    FileDescriptor fd(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(fileName);
    // Another program that holds the file locked keeps us out, as a file
    // opened without sharing would.
    if (flock(fd.Get(), LOCK_SH | LOCK_NB) != 0)
        throw EFOpenError(fileName);

    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), buf, sizeof buf);
        if (n < 0)
            throw EFOpenError(fileName);
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace vcl
