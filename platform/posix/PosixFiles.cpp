/*
 * Opens regular files for shared reading and serves reads at given offsets. OpenForReading does
 * all the checks on the open descriptor, then hands it to a PosixInputFile, which closes it and
 * with it gives up the lock.
 */
#include "platform/posix/PosixFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(int fd, std::uint64_t size) : FFd(fd), FSize(size) {}
    ~PosixInputFile() override { close(FFd); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    std::uint64_t Size() override { return FSize; }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t count) override
    {
        for (;;) {
            // pread takes its own offset, so calls do not depend on one another's order. It may
            // return fewer bytes than asked for, and 0 at the end of the file.
            const ssize_t n = pread(FFd, into, count, static_cast<off_t>(offset));
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                return std::nullopt;
        }
    }

private:
    int FFd;
    std::uint64_t FSize;
};

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::OpenForReading(const AnsiString& name)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Tests the opened descriptor, not the name, so a file swapped in under that name meanwhile
    // cannot be mistaken for it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixInputFile>(fd, static_cast<std::uint64_t>(st.st_size));
}

}  // namespace vcl
