// A list's items, held once: the bytes each line of a list file keeps, in
// the file's own encoding (CP932, UTF-8, or UTF-16 in either byte order),
// copied as they were read into chunks of 64 KiB, one span of a chunk an
// item. Nothing is converted while a list is read: an item is made
// (converted to CP932, cut to MaxLineBytes on a character edge) only when
// it is asked for, as an AnsiString or as the UTF-16 a toolkit shows, by
// the same rules and cut either way, so what is shown is the item. A list
// made once and then only read is shared (TextList).
#pragma once

#include "platform/AnsiString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The most bytes of CP932 an item holds.
constexpr int MaxLineBytes = 4095;

// A list's items, held in one block, each kept as the bytes of its line in
// the list's own form (CP932, UTF-8, or UTF-16 in either byte order).
class ListItems {
public:
    enum class TextForm : uint8_t { Cp932, Utf8, Utf16LittleEndian, Utf16BigEndian };
    ListItems() = default;
    // CP932 items as they are.
    explicit ListItems(const std::vector<AnsiString>& items);

    size_t Count() const { return FSpans.size(); }
    // The item at an index (less than Count()), in CP932.
    AnsiString Item(size_t index) const;
    // The form the items are held in, and an item's bytes as held.
    TextForm Form() const { return FForm; }
    std::string_view HeldBytes(size_t index) const { return BytesOf(index); }
    // The item as the UTF-16 a toolkit shows: its CP932 decoded. `out` has
    // room for ShownRoom(index) units; returns the units written.
    size_t ShownText(size_t index, char16_t* out) const;
    size_t ShownRoom(size_t index) const;
    // One more item at the end (a list of another form becomes CP932 first).
    void Add(const AnsiString& item);
    // Drops the items from `count` on.
    void Truncate(size_t count);

private:
    friend class ListTextReader;
    // Where an item's bytes lie: in which chunk of the block, from where.
    struct Span {
        size_t Chunk;
        size_t Offset;
        size_t Length;
    };
    std::string_view BytesOf(size_t index) const
    {
        const Span& span = FSpans[index];
        return {FBytes.At(span.Chunk, span.Offset), span.Length};
    }
    // The item's CP932 into `text`.
    void Cp932Of(size_t index, std::string& text) const;

    // The items' bytes, in chunks of 64 KiB (or one item's size, if more),
    // each item whole in one chunk.
    class Block {
    public:
        static constexpr size_t ChunkBytes = 64 * 1024;
        Block() = default;
        Block(const Block& other);
        Block(Block&&) noexcept = default;
        Block& operator=(Block other) noexcept
        {
            std::swap(FChunks, other.FChunks);
            return *this;
        }
        const char* At(size_t chunk, size_t offset) const { return FChunks[chunk].Bytes.get() + offset; }
        char* At(size_t chunk, size_t offset) { return FChunks[chunk].Bytes.get() + offset; }
        // A span of no bytes at the end.
        Span Start();
        // Appends bytes to `span`, the last one started.
        void Extend(Span& span, const char* bytes, size_t length);

    private:
        struct Chunk {
            std::unique_ptr<char[]> Bytes;
            size_t Size;
            size_t Capacity;
        };
        std::vector<Chunk> FChunks;
    };

    TextForm FForm = TextForm::Cp932;
    Block FBytes;
    std::vector<Span> FSpans;
};

// A list of items made once and then only read, shared by whoever shows
// it: a list and the native control that shows it hold the same items.
using TextList = std::shared_ptr<const ListItems>;

}  // namespace vcl
