#include "platform/ListFile.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vcl {
namespace {

// How much of a file one read takes.
constexpr size_t ReadBytes = 128 * 1024;

}  // namespace

ListLines ReadListFile(FileSystem& files, const AnsiString& fileName, size_t maxLines)
{
    const std::unique_ptr<InputFile> file = files.OpenForReading(fileName);
    if (!file)
        throw EFOpenError(fileName);
    // What a writer appends after the open is not read, nor what lies past
    // the most a list can use.
    char start[2];
    const bool utf16 = file->ReadAt(0, start, 2) == 2u && StartsWithUtf16Mark(std::string_view(start, 2));
    const uint64_t end = std::min(file->Size(), MostUsefulBytes(maxLines, utf16));
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(end, ReadBytes));
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    ListTextReader reader(maxLines);
    for (uint64_t at = 0; at < end;) {
        const std::optional<size_t> read =
            file->ReadAt(at, buffer.get(), static_cast<size_t>(std::min<uint64_t>(end - at, bufferSize)));
        if (!read)
            throw EFOpenError(fileName);
        if (*read == 0)  // the file has shrunk since it was opened
            break;
        at += *read;
        if (!reader.Add(std::string_view(buffer.get(), *read)))
            break;
    }
    return reader.Finish();
}

ListLines ReadListFile(const AnsiString& fileName, size_t maxLines)
{
    return ReadListFile(CurrentBackend().Files(), fileName, maxLines);
}

}  // namespace vcl
