/*
 * Keeps a list's items as spans over shared chunks of bytes, all in the one encoding FForm names,
 * and converts an item to CP932 or to UTF-16 units only when it is asked for. Items are built by
 * starting a span at the end of the last chunk and extending it. Adding a CP932 item to a list of
 * another form converts the whole list first.
 */
#include "platform/ListItems.h"

#include <algorithm>
#include <cstring>

namespace vcl {

// Chunks keep their order and offsets, so spans made for the original fit the copy. Each copied
// chunk is exactly full, so the next bytes added go to a new chunk.
ListItems::Block::Block(const Block& other)
{
    for (const Chunk& chunk : other.FChunks) {
        FChunks.push_back({std::make_unique_for_overwrite<char[]>(chunk.Size), chunk.Size, chunk.Size});
        std::memcpy(FChunks.back().Bytes.get(), chunk.Bytes.get(), chunk.Size);
    }
}

ListItems::Span ListItems::Block::Start()
{
    if (FChunks.empty())
        FChunks.push_back({std::make_unique_for_overwrite<char[]>(ChunkBytes), 0, ChunkBytes});
    return {FChunks.size() - 1, FChunks.back().Size, 0};
}

// Bytes go in at the chunk's end, so only the span started last may grow. With capacity 100, size
// 90 and a span of 20 at offset 70, adding 15 moves the 20 to a new chunk and sets the old size
// back to 70.
void ListItems::Block::Extend(Span& span, const char* bytes, size_t length)
{
    Chunk* chunk = &FChunks[span.Chunk];
    if (length > chunk->Capacity - chunk->Size) {
        // The span moves to a chunk of its own, with room for the rest.
        const size_t capacity = std::max(ChunkBytes, span.Length + length);
        Chunk moved{std::make_unique_for_overwrite<char[]>(capacity), span.Length, capacity};
        std::memcpy(moved.Bytes.get(), chunk->Bytes.get() + span.Offset, span.Length);
        chunk->Size -= span.Length;
        FChunks.push_back(std::move(moved));
        // The push may have moved the chunks' array, so the pointer is taken again.
        chunk = &FChunks.back();
        span.Chunk = FChunks.size() - 1;
        span.Offset = 0;
    }
    std::memcpy(chunk->Bytes.get() + chunk->Size, bytes, length);
    chunk->Size += length;
    span.Length += length;
}

ListItems::ListItems(const std::vector<AnsiString>& items)
{
    FSpans.reserve(items.size());
    for (const AnsiString& item : items)
        Add(item);
}

void ListItems::Cp932Of(size_t index, std::string& text) const
{
    const std::string_view bytes = BytesOf(index);
    switch (FForm) {
    case TextForm::Cp932:
        text.assign(bytes);
        break;
    case TextForm::Utf8:
        text.assign(bytes);
        ConvertUtf8ToCp932(text, MaxLineBytes);
        break;
    default:
        text = Utf16ToCp932(bytes, FForm == TextForm::Utf16BigEndian, MaxLineBytes);
    }
}

AnsiString ListItems::Item(size_t index) const
{
    std::string text;
    Cp932Of(index, text);
    return AnsiString(std::move(text));
}

size_t ListItems::ShownRoom(size_t index) const
{
    // A CP932 byte makes a unit at the most, and so does a UTF-16 unit;
    // converted, an item is cut to MaxLineBytes.
    const size_t bytes = FSpans[index].Length;
    return FForm == TextForm::Cp932 ? bytes : std::min(FForm == TextForm::Utf8 ? bytes : bytes / 2, size_t{MaxLineBytes});
}

// No size is passed, so `out` needs room for ShownRoom(index) units.
size_t ListItems::ShownText(size_t index, char16_t* out) const
{
    const std::string_view bytes = BytesOf(index);
    switch (FForm) {
    case TextForm::Cp932:
        return Cp932ToUtf16(bytes, out);
    case TextForm::Utf8:
        return ShowUtf8AsCp932(bytes, MaxLineBytes, out);
    default:
        return ShowUtf16AsCp932(bytes, FForm == TextForm::Utf16BigEndian, MaxLineBytes, out);
    }
}

void ListItems::Add(const AnsiString& item)
{
    if (FForm != TextForm::Cp932) {
        ListItems converted;
        for (size_t i = 0; i < Count(); ++i)
            converted.Add(Item(i));
        *this = std::move(converted);
    }
    FSpans.push_back(FBytes.Start());
    FBytes.Extend(FSpans.back(), item.c_str(), item.Bytes().size());
}

// Drops only the spans; their bytes stay in the chunks.
void ListItems::Truncate(size_t count)
{
    if (count < FSpans.size())
        FSpans.resize(count);
}
}  // namespace vcl
