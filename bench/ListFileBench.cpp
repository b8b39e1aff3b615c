// What cutting list texts into items costs, in each encoding, against a
// plain memchr split of the same bytes into strings; what turning the items
// into the UTF-16 a toolkit shows costs (a UTF-8 list's items are CP932
// too, once read), against glibc's converter doing the same; and reading
// the largest list a file can fill (32767 lines of 4095 bytes) from disk.
// Run: build/bench/tokotoko_bench --benchmark_filter=List
#include "platform/Classes.h"
#include "platform/ListFile.h"
#include "platform/ListLookup.h"
#include "platform/posix/PosixFiles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>

#include <iconv.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// A program reads its list once, into fresh pages, as any way of holding
// the items would. Rounds of a benchmark free what the last round held:
// the C library gives a large free block at the heap's end back to the
// system at once, and the next round has every page cleared and faulted in
// again (half its time, for items held in large blocks), where small
// strings freed one by one stay in the heap. So for the cut and its
// yardstick alike, freed memory stays in the process between rounds, and
// each round measures the cutting.
[[maybe_unused]] const bool FreedMemoryStays = mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;

enum class Encoding { Ascii, Cp932, Utf8, Utf16 };

// UTF-16 as Windows Notepad saves it: little-endian, after its mark.
std::string Utf16(const std::string& cp932)
{
    std::string out;
    for (char16_t unit : vcl::AnsiString(cp932).ToUtf16()) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// A full list's worth of lines, CR LF between them, of 64 to 2047 bytes
// in CP932: ASCII; kana and kanji with some ASCII; the same as UTF-8 and
// as UTF-16.
const std::string& Text(Encoding encoding)
{
    static std::string texts[4];
    std::string& text = texts[static_cast<int>(encoding)];
    if (!text.empty())
        return text;
    const std::string ascii = "07:45 to the station, platform 2; ";
    const std::string kana = "\x83\x6F\x83\x58\x93\x64\x8E\xD4\x89\x77 07:45 ";  // バス電車駅 07:45
    const std::string& pattern = encoding == Encoding::Ascii ? ascii : kana;
    for (int i = 0; i < vcl::TStrings::MaxItems; ++i) {
        std::string line;
        for (size_t length = 64 + static_cast<size_t>(i) * 7919 % 1984; line.size() < length;)
            line += pattern;
        text += line + "\r\n";
    }
    if (encoding == Encoding::Utf8)
        text = vcl::AnsiString(text).ToUtf8();
    if (encoding == Encoding::Utf16)
        text = "\xFF\xFE" + Utf16(text);
    return text;
}

void BM_SplitListText(benchmark::State& state, Encoding encoding)
{
    const std::string& text = Text(encoding);
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::SplitListText(text, vcl::TStrings::MaxItems));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_SplitListText, ascii, Encoding::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitListText, cp932, Encoding::Cp932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitListText, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitListText, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

// The yardstick: LF found by memchr, each line copied into a string.
void BM_MemchrSplit(benchmark::State& state, Encoding encoding)
{
    const std::string& text = Text(encoding);
    for (auto _ : state) {
        std::vector<std::string> lines;
        for (const char* p = text.data(); p < text.data() + text.size();) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text.data() + text.size() - p)));
            if (lf == nullptr)  // what follows UTF-16's last LF
                break;
            lines.emplace_back(p, lf - p - 1);
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_MemchrSplit, ascii, Encoding::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemchrSplit, cp932, Encoding::Cp932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemchrSplit, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemchrSplit, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

// The items of a list in each encoding, as the layer holds them.
const vcl::ListItems& ItemsOf(Encoding encoding)
{
    static vcl::ListItems items[4];
    vcl::ListItems& made = items[static_cast<int>(encoding)];
    if (made.Count() == 0)
        made = vcl::SplitListText(Text(encoding), vcl::TStrings::MaxItems).Items;
    return made;
}

// The items in CP932, as the program sees them.
const std::vector<vcl::AnsiString>& Cp932ItemsOf(Encoding encoding)
{
    static std::vector<vcl::AnsiString> items[4];
    std::vector<vcl::AnsiString>& made = items[static_cast<int>(encoding)];
    for (size_t i = made.size(); i < ItemsOf(encoding).Count(); ++i)
        made.push_back(ItemsOf(encoding).Item(i));
    return made;
}

int64_t BytesOf(const std::vector<vcl::AnsiString>& items)
{
    int64_t bytes = 0;
    for (const vcl::AnsiString& item : items)
        bytes += item.Length();
    return bytes;
}

// Every item turned into UTF-16, as a combo box asks for it, one new
// buffer each (as the Qt backend writes into a string it has made).
// Counted in the items' CP932 bytes.
void BM_ShownText(benchmark::State& state, Encoding encoding)
{
    const vcl::ListItems& items = ItemsOf(encoding);
    for (auto _ : state)
        for (size_t i = 0; i < items.Count(); ++i) {
            const auto buffer = std::make_unique_for_overwrite<char16_t[]>(items.ShownRoom(i));
            benchmark::DoNotOptimize(items.ShownText(i, buffer.get()));
            benchmark::DoNotOptimize(buffer.get());
        }
    state.SetBytesProcessed(state.iterations() * BytesOf(Cp932ItemsOf(encoding)));
}
BENCHMARK_CAPTURE(BM_ShownText, ascii, Encoding::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShownText, cp932, Encoding::Cp932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShownText, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShownText, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

// The same by glibc's converter.
void BM_IconvShownText(benchmark::State& state, Encoding encoding)
{
    const std::vector<vcl::AnsiString>& items = Cp932ItemsOf(encoding);
    const iconv_t converter = iconv_open("UTF-16LE", "CP932");
    for (auto _ : state)
        for (const vcl::AnsiString& item : items) {
            std::u16string out(static_cast<size_t>(item.Length()), u'\0');
            auto* in = const_cast<char*>(item.c_str());
            size_t inLeft = static_cast<size_t>(item.Length()), outLeft = out.size() * 2;
            auto* at = reinterpret_cast<char*>(out.data());
            iconv(converter, &in, &inLeft, &at, &outLeft);
            out.resize(out.size() - outLeft / 2);
            benchmark::DoNotOptimize(out);
        }
    iconv_close(converter);
    state.SetBytesProcessed(state.iterations() * BytesOf(items));
}
BENCHMARK_CAPTURE(BM_IconvShownText, ascii, Encoding::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvShownText, cp932, Encoding::Cp932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvShownText, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);

// A full list whose last item is found nowhere before it (in the list
// above, an item's text comes again every 1984 lines): its last line ends
// in a '!'.
const vcl::ListItems& LookupItemsOf(Encoding encoding)
{
    static vcl::ListItems items[4];
    vcl::ListItems& made = items[static_cast<int>(encoding)];
    if (made.Count() == 0) {
        std::string text = Text(encoding);
        const std::string mark = encoding == Encoding::Utf16 ? std::string("!\0", 2) : "!";
        text.insert(text.size() - 2 * mark.size(), mark);
        made = vcl::SplitListText(text, vcl::TStrings::MaxItems).Items;
    }
    return made;
}

// Looking the last item up, as typing its text into a combo box does.
void BM_ListLookup(benchmark::State& state, Encoding encoding)
{
    const vcl::ListItems& items = LookupItemsOf(encoding);
    const vcl::AnsiString last = items.Item(items.Count() - 1);
    for (auto _ : state)
        if (vcl::FindListItem(items, last) != static_cast<int>(items.Count()) - 1)
            state.SkipWithError("the last item not found");
}
BENCHMARK_CAPTURE(BM_ListLookup, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListLookup, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

// The same by converting each item in turn until one is the text, the way
// the lookup went before (passing over a UTF-8 item of fewer bytes than
// the text, which cannot convert to it).
void BM_ListLookupConvertingEach(benchmark::State& state, Encoding encoding)
{
    const vcl::ListItems& items = LookupItemsOf(encoding);
    const vcl::AnsiString last = items.Item(items.Count() - 1);
    for (auto _ : state) {
        size_t i = 0;
        while ((encoding == Encoding::Utf8 && items.HeldBytes(i).size() < last.Bytes().size()) || items.Item(i) != last)
            ++i;
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK_CAPTURE(BM_ListLookupConvertingEach, utf8, Encoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListLookupConvertingEach, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

void BM_ReadFullListFile(benchmark::State& state)
{
    char dir[] = "/tmp/tokotoko-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string name = std::string(dir) + "/time.dat";
    vcl::PosixFileSystem files;
    {
        const std::string line = std::string(vcl::MaxLineBytes, 'a') + "\r\n";
        std::ofstream file(name, std::ios::binary);
        for (int i = 0; i < vcl::TStrings::MaxItems; ++i)
            file << line;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::ReadListFile(files, name.c_str(), vcl::TStrings::MaxItems));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * vcl::TStrings::MaxItems * (vcl::MaxLineBytes + 2));
    unlink(name.c_str());
    rmdir(dir);
}
BENCHMARK(BM_ReadFullListFile)->Unit(benchmark::kMillisecond);

}  // namespace
