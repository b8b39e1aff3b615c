#include "platform/ListFile.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

// How much of a file one read takes.
constexpr size_t ReadBytes = 128 * 1024;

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

ListLines ReadListFile(const AnsiString& fileName, size_t maxLines)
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

    // What a writer appends after the open is not read, nor what lies past
    // the most a list can use.
    char start[2];
    const bool utf16 = pread(fd.Get(), start, 2, 0) == 2 && StartsWithUtf16Mark(std::string_view(start, 2));
    uint64_t left = std::min(static_cast<uint64_t>(st.st_size), MostUsefulBytes(maxLines, utf16));
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(left, ReadBytes));
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    ListTextReader reader(maxLines);
    while (left > 0) {
        const ssize_t n = read(fd.Get(), buffer.get(), static_cast<size_t>(std::min<uint64_t>(left, bufferSize)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(fileName);
        if (n == 0)  // the file has shrunk since it was opened
            break;
        left -= static_cast<uint64_t>(n);
        if (!reader.Add(std::string_view(buffer.get(), static_cast<size_t>(n))))
            break;
    }
    return reader.Finish();
}

}  // namespace vcl
