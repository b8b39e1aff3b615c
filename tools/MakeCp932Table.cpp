// make_cp932_table <source tree>: writes platform/Cp932Table.cpp, the
// layer's CP932 tables, from glibc's CP932 converter, the one the program
// has always converted with. Each table holds, byte for byte, what that
// converter gives for each byte, each pair of bytes and each character of
// the Basic Multilingual Plane, and what each such character shows as once
// converted and decoded again; the characters past the plane follow two
// rules the layer writes out (see platform/Cp932Table.h), which this checks.
#include "platform/AnsiString.h"
#include "platform/Cp932Table.h"
#include "tools/GlibcConverter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Utf32(char32_t c)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(c >> (8 * i) & 0xFF);
    return bytes;
}

// The one character that `cp932` decodes to, or nothing.
std::optional<char16_t> CharacterOf(const GlibcConverter& decoder, const std::string& cp932)
{
    const std::optional<std::string> utf32 = decoder.Convert(cp932);
    if (!utf32 || utf32->size() != 4)
        return std::nullopt;
    char32_t c = 0;
    for (int i = 3; i >= 0; --i)
        c = c << 8 | static_cast<unsigned char>((*utf32)[i]);
    if (c > 0xFFFF)
        throw std::runtime_error("a CP932 code decodes past the Basic Multilingual Plane");
    return static_cast<char16_t>(c);
}

// What the encoder makes of a character, as a table entry: '?' for one it
// refuses. The tag characters it drops are for the caller to see.
std::optional<uint16_t> CodeOf(const GlibcConverter& encoder, char32_t c)
{
    const std::optional<std::string> bytes = encoder.Convert(Utf32(c));
    if (!bytes)
        return '?';
    if (bytes->empty())
        return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>((*bytes)[i])); };
    switch (bytes->size()) {
    case 1: return byte(0);
    case 2: return static_cast<uint16_t>(byte(0) << 8 | byte(1));
    default: throw std::runtime_error("a character encodes to no byte or to more than two");
    }
}

// An array's entries, sixteen a line.
template <class Entries>
void WriteEntries(std::ostream& out, const Entries& entries, int width)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%0*X", width, static_cast<unsigned>(entries[i]));
        out << (i % 16 == 0 ? "    " : " ") << number << ',' << (i % 16 == 15 || i + 1 == entries.size() ? "\n" : "");
    }
}

// A table of 256 entries a row, each entry four hexadecimal digits.
template <class Row>
void WriteRows(std::ostream& out, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        out << "  {\n";
        WriteEntries(out, row, 4);
        out << "  },\n";
    }
}

std::string MakeTable()
{
    const GlibcConverter decoder("UTF-32LE", "CP932");
    const GlibcConverter encoder("CP932", "UTF-32LE");

    std::array<char16_t, 256> singleBytes{};
    for (unsigned b = 0; b < 256; ++b)
        singleBytes[b] = CharacterOf(decoder, std::string(1, static_cast<char>(b))).value_or(vcl::cp932::Invalid);

    std::array<uint8_t, 256> rowOf{};
    std::vector<std::array<char16_t, 256>> rows(1);  // row 0: no pair
    for (unsigned lead = 0; lead < 256; ++lead) {
        std::array<char16_t, 256> row{};
        bool any = false;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::optional<char16_t> c = CharacterOf(decoder, {static_cast<char>(lead), static_cast<char>(trail)});
            // A pair that is two characters of a byte each is no pair.
            if (c && singleBytes[lead] == vcl::cp932::Invalid) {
                if (*c == 0)
                    throw std::runtime_error("a pair decodes to U+0000, which marks no pair");
                row[trail] = *c;
                any = true;
            }
        }
        if (!any)
            continue;
        if (!vcl::IsCp932LeadByte(static_cast<unsigned char>(lead)))
            throw std::runtime_error("a byte outside the lead bytes starts a pair");
        rowOf[lead] = static_cast<uint8_t>(rows.size());
        rows.push_back(row);
    }

    // The plane's characters, a page of 256 for each high byte; equal pages
    // are held once, and page 0 is the one of characters CP932 lacks.
    std::vector<std::array<uint16_t, 256>> pages(1);
    pages[0].fill('?');
    std::array<uint8_t, 256> pageOf{};
    for (unsigned high = 0; high < 256; ++high) {
        std::array<uint16_t, 256> page{};
        for (unsigned low = 0; low < 256; ++low) {
            const char32_t c = high << 8 | low;
            const std::optional<uint16_t> code = c >= 0xD800 && c <= 0xDFFF ? '?' : CodeOf(encoder, c);
            if (!code)
                throw std::runtime_error("a character of the plane encodes to nothing");
            page[low] = *code;
        }
        size_t index = 0;
        while (index < pages.size() && pages[index] != page)
            ++index;
        if (index == pages.size())
            pages.push_back(page);
        pageOf[high] = static_cast<uint8_t>(index);
    }
    // What each character shows as once it is CP932: its code decoded
    // again, by the tables above; its code's length follows from that.
    std::vector<std::array<char16_t, 256>> shownPages(pages.size());
    for (size_t index = 0; index < pages.size(); ++index)
        for (unsigned low = 0; low < 256; ++low) {
            const uint16_t code = pages[index][low];
            const char16_t shown = code > 0xFF ? rows[rowOf[code >> 8]][code & 0xFF] : singleBytes[code];
            if (code > 0xFF && shown == 0)
                throw std::runtime_error("a character encodes to a pair that decodes to nothing");
            if (vcl::cp932::IsSingleByteShown(shown) != (code <= 0xFF))
                throw std::runtime_error("a character's code has another length than what it shows as tells");
            shownPages[index][low] = shown;
        }
    // Past the plane, the rules of platform/Cp932Table.h.
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c)
        if (CodeOf(encoder, c) != (vcl::cp932::IsTagCharacter(c) ? std::nullopt : std::optional<uint16_t>('?')))
            throw std::runtime_error("a character past the plane does not follow the rule");

    std::ostringstream out;
    out << "// Generated by tools/MakeCp932Table.cpp from glibc's CP932 converter:\n"
           "// `cmake --build --preset default --target cp932_table` writes it again.\n"
           "#include \"platform/Cp932Table.h\"\n\n"
           "namespace vcl::cp932 {\n\n";
    out << "const char16_t SingleBytes[256] = {\n";
    WriteEntries(out, singleBytes, 4);
    out << "};\n\nconst uint8_t PairRowOf[256] = {\n";
    WriteEntries(out, rowOf, 2);
    out << "};\n\nconst char16_t Pairs[PairRows][256] = {\n";
    WriteRows(out, rows);
    out << "};\n\nconst uint8_t PageOf[256] = {\n";
    WriteEntries(out, pageOf, 2);
    out << "};\n\nconst uint16_t Pages[PageCount][256] = {\n";
    WriteRows(out, pages);
    out << "};\n\nconst char16_t ShownPages[PageCount][256] = {\n";
    WriteRows(out, shownPages);
    out << "};\n\n}  // namespace vcl::cp932\n";
    if (rows.size() != vcl::cp932::PairRows || pages.size() != vcl::cp932::PageCount)
        std::cerr << "make_cp932_table: set PairRows = " << rows.size() << " and PageCount = " << pages.size()
                  << " in platform/Cp932Table.h\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_cp932_table <source tree>\n";
        return 2;
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "platform/Cp932Table.cpp";
    std::string table;
    try {
        table = MakeTable();
    } catch (const std::runtime_error& e) {
        std::cerr << "make_cp932_table: " << e.what() << '\n';
        return 1;
    }
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream.write(table.data(), static_cast<std::streamsize>(table.size())).flush()) {
        std::cerr << "make_cp932_table: cannot write " << path.string() << '\n';
        return 1;
    }
    return 0;
}
