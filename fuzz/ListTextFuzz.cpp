// The list reader on any bytes: cut into pieces as a file is read, the
// text must give the same items as whole, and every item must keep the
// item rules (at most MaxLineBytes bytes, no CP932 lead byte left alone at
// its end, no line break inside).
#include "fuzz/FuzzInput.h"
#include "platform/ListText.h"

#include <cstdlib>

using namespace vcl;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckItem(const AnsiString& item)
{
    const std::string& bytes = item.Bytes();
    Require(bytes.size() <= MaxLineBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        Require(b != '\r' && b != '\n' && b != 0);
        if (IsCp932LeadByte(b)) {
            Require(i + 1 < bytes.size());
            ++i;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::size_t maxLines = 1 + input.Take<std::uint8_t>() % 64;
    const std::size_t pieceLength = 1 + input.Take<std::uint16_t>() % 4096;
    const std::string_view text = input.Rest();

    const ListLines whole = SplitListText(text, maxLines);
    Require(whole.Items.size() <= maxLines);
    for (const AnsiString& item : whole.Items)
        CheckItem(item);

    ListTextReader reader(maxLines);
    for (std::size_t at = 0; at < text.size(); at += pieceLength)
        if (!reader.Add(text.substr(at, pieceLength)))
            break;
    const ListLines pieces = reader.Finish();
    Require(pieces.MoreLines == whole.MoreLines);
    Require(pieces.Items.size() == whole.Items.size());
    for (std::size_t i = 0; i < whole.Items.size(); ++i)
        Require(pieces.Items[i].Bytes() == whole.Items[i].Bytes());
    return 0;
}
