// The list folder's files on a POSIX system, for a backend that runs on
// one. A file is opened without blocking (a FIFO cannot hang the start)
// and through symbolic links, and refused unless it is a regular file;
// another program's exclusive flock keeps it closed to us, as a file
// opened without sharing would on Windows. Reads that a signal interrupts
// are made again.
#pragma once

#include "platform/Backend.h"

namespace vcl {

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<InputFile> OpenForReading(const AnsiString& name) override;
};

}  // namespace vcl
