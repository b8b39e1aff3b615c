#include "platform/ListFile.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
constexpr char32_t ReplacementCharacter = 0xFFFD;
// The bytes of a line that can reach its item: UTF-8 takes at most four
// bytes for a character that becomes at least one CP932 byte, and the first
// line may carry the mark besides.
constexpr size_t MaxLineTextBytes = 4 * MaxLineBytes + Utf8Mark.size();
// How much of a file one read takes.
constexpr size_t ReadBytes = 128 * 1024;

constexpr uint64_t EveryByte(unsigned char b) { return 0x0101010101010101u * b; }

// Marks every byte of a word below 0x0E (CR, LF, NUL, tab, a few other
// controls, all rare in text) and at most a 0x0E next to one.
uint64_t MarkLowBytes(uint64_t word) { return (word - EveryByte(0x0E)) & ~word & EveryByte(0x80); }

// The first CR, LF or NUL in [p, end), or end. Sixteen bytes at a time:
// each mark of the word test is looked at closer, and the scan goes on
// after a false one.
const char* FindLineEnd(const char* p, const char* end)
{
    while (p < end) {
        if (end - p >= 16) {
            uint64_t words[2];
            std::memcpy(words, p, 16);
            const uint64_t first = MarkLowBytes(words[0]), second = MarkLowBytes(words[1]);
            if ((first | second) == 0) {
                p += 16;
                continue;
            }
            p += first != 0 ? FirstMarkedByte(first) : 8 + FirstMarkedByte(second);
        }
        if (*p == '\r' || *p == '\n' || *p == '\0')
            return p;
        ++p;
    }
    return end;
}

// C1 controls, the private-use area, and the private-use planes 15 and 16.
bool IsControlOrPrivateUse(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// How much of a line its item keeps: at most MaxLineBytes bytes, never
// ending inside a two-byte character; a lead byte that ends the line has
// lost its second byte and goes too.
size_t ItemLength(std::string_view line) { return Cp932EdgeBefore(line, std::min(line.size(), size_t{MaxLineBytes})); }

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

void Utf8Evidence::Add(std::string_view piece)
{
    // Held in locals while the bytes are gone over: a store through a char
    // pointer could be any object's, so members would be written back and
    // read again at every character.
    bool refuted = FRefuted;
    bool wide = FWide;
    const auto take = [&](const char* sequence, size_t length) {
        const char32_t c = DecodeUtf8(sequence, length);
        refuted = c == NotAUtf8Character || IsControlOrPrivateUse(c);
        wide = wide || length >= 3;
    };
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (FCutLength > 0 && !refuted && p < end) {
        FCut[FCutLength++] = *p++;
        if (FCutLength == Utf8LengthOf(static_cast<unsigned char>(FCut[0]))) {
            take(FCut, FCutLength);
            FCutLength = 0;
        }
    }
    while (p < end && !refuted) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            p = SkipAscii(p, end);
            continue;
        }
        if (end - p >= 3 && CommonThreeByteUtf8(p) != 0) {
            wide = true;
            do
                p += 3;
            while (end - p >= 3 && CommonThreeByteUtf8(p) != 0);
            continue;
        }
        const size_t length = Utf8LengthOf(static_cast<unsigned char>(*p));
        if (length == 0) {
            refuted = true;
        } else if (length > static_cast<size_t>(end - p)) {
            FCutLength = static_cast<size_t>(end - p);
            std::memcpy(FCut, p, FCutLength);
            p = end;
        } else {
            if (length > 1)
                take(p, length);
            p += length;
        }
    }
    FRefuted = refuted;
    FWide = wide;
}

std::string_view Utf16ToUtf8::Add(std::string_view piece)
{
    FOut.clear();
    size_t at = 0;
    if (FHasOddByte && !piece.empty()) {
        const char pair[2] = {FOddByte, piece[0]};
        FHasOddByte = false;
        at = 1;
        Add(std::string_view(pair, 2));
    }
    for (; at + 1 < piece.size(); at += 2) {
        const auto first = static_cast<unsigned char>(piece[at]), second = static_cast<unsigned char>(piece[at + 1]);
        const auto unit = static_cast<char16_t>(FBigEndian ? first << 8 | second : second << 8 | first);
        if (FHighSurrogate != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            Append(0x10000 + ((FHighSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            FHighSurrogate = 0;
            continue;
        }
        if (FHighSurrogate != 0)
            Append(ReplacementCharacter);
        FHighSurrogate = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF)
            FHighSurrogate = unit;
        else
            Append(unit >= 0xDC00 && unit <= 0xDFFF ? ReplacementCharacter : unit);
    }
    if (at < piece.size()) {
        FOddByte = piece[at];
        FHasOddByte = true;
    }
    return FOut;
}

std::string_view Utf16ToUtf8::Finish()
{
    FOut.clear();
    if (FHighSurrogate != 0 || FHasOddByte)
        Append(ReplacementCharacter);
    FHighSurrogate = 0;
    FHasOddByte = false;
    return FOut;
}

void Utf16ToUtf8::Append(char32_t c)
{
    if (c < 0x80) {
        FOut += static_cast<char>(c);
    } else if (c < 0x800) {
        FOut += static_cast<char>(0xC0 | c >> 6);
        FOut += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        FOut += static_cast<char>(0xE0 | c >> 12);
        FOut += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        FOut += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        FOut += static_cast<char>(0xF0 | c >> 18);
        FOut += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        FOut += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        FOut += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool ListTextReader::Add(std::string_view piece)
{
    if (FEnded)
        return false;
    if (!FFormDecided) {
        // The first byte of a text may come alone.
        if (FFirstByte.size() + piece.size() < 2) {
            FFirstByte += piece;
            return true;
        }
        FFormDecided = true;
        const std::string start = FFirstByte + std::string(piece.substr(0, 2 - FFirstByte.size()));
        if (start == Utf16LittleEndianMark || start == Utf16BigEndianMark)
            FUtf16.emplace(start == Utf16BigEndianMark);
        if (!FFirstByte.empty() && !AddText(FFirstByte))
            return false;
    }
    return AddText(piece);
}

bool ListTextReader::AddText(std::string_view piece)
{
    return FUtf16 ? AddBytes(FUtf16->Add(piece)) : AddBytes(piece);
}

bool ListTextReader::AddBytes(std::string_view piece)
{
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    const char* p = begin;
    // The evidence is taken line by line, while each line's bytes are
    // still in the cache; `checked` is where it has got to.
    const char* checked = begin;
    if (FAfterCr && p < end) {
        FAfterCr = false;
        if (*p == '\n')
            ++p;
    }
    while (p < end) {
        if (!FLineOpen) {
            if (*p == '\0' || FLines.size() == FMaxLines) {
                FMoreLines = *p != '\0';
                FEnded = true;
                break;
            }
            FLines.emplace_back();
            FLineOpen = true;
        }
        const char* stop = FindLineEnd(p, end);
        std::string& line = FLines.back();
        line.append(p, std::min(static_cast<size_t>(stop - p), MaxLineTextBytes - line.size()));
        p = stop;
        FEvidence.Add(std::string_view(checked, static_cast<size_t>(p - checked)));
        checked = p;
        if (p == end)
            break;
        if (*p == '\0') {
            FEnded = true;
            break;
        }
        FLineOpen = false;
        if (*p++ == '\r') {
            if (p == end)
                FAfterCr = true;
            else if (*p == '\n')
                ++p;
        }
    }
    FEvidence.Add(std::string_view(checked, static_cast<size_t>(p - checked)));
    return !FEnded;
}

ListLines ListTextReader::Finish()
{
    if (!FFormDecided && !FFirstByte.empty())
        AddBytes(FFirstByte);
    if (FUtf16 && !FEnded)
        AddBytes(FUtf16->Finish());
    const bool marked = !FLines.empty() && FLines.front().starts_with(Utf8Mark);
    if (marked) {
        FLines.front().erase(0, Utf8Mark.size());
        // A text that is the mark alone is empty.
        if (FLines.size() == 1 && FLineOpen && FLines.front().empty())
            FLines.clear();
    }
    const bool utf8 = marked || FEvidence.IsUtf8();
    ListLines result;
    result.MoreLines = FMoreLines;
    result.Items.reserve(FLines.size());
    for (std::string& line : FLines) {
        if (utf8)
            ConvertUtf8ToCp932(line);
        line.resize(ItemLength(line));
        result.Items.emplace_back(std::move(line));
    }
    FLines.clear();
    return result;
}

ListLines SplitListText(std::string_view text, size_t maxLines)
{
    ListTextReader reader(maxLines);
    reader.Add(text);
    return reader.Finish();
}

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
    // the most a list can use: a mark, full lines with CR LF, and the byte
    // that shows one more line; in UTF-16, two bytes for each of those.
    char start[2];
    const bool utf16 = pread(fd.Get(), start, 2, 0) == 2 &&
                       (std::string_view(start, 2) == Utf16LittleEndianMark ||
                        std::string_view(start, 2) == Utf16BigEndianMark);
    const uint64_t mostUseful = (utf16 ? 2 : 1) * (Utf8Mark.size() + maxLines * (MaxLineBytes + 2) + 1);
    uint64_t left = std::min(static_cast<uint64_t>(st.st_size), mostUseful);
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
