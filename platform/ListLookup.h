// Looking a CP932 text up among a list's items.
//
// The answer is the first index whose item, in CP932 (ListItems::Item),
// is the text byte for byte, as if each item were converted in turn. A
// CP932 list is compared as it is held. A UTF-8 or UTF-16 list is not
// converted item by item: the text's leading characters are put into the
// list's own form once, and only an item whose held bytes could convert to
// the text is converted and compared. A code is put back so only when
// exactly one character encodes to it: not '?' (which every character
// CP932 lacks, every malformed sequence and every lone surrogate become),
// nor a code several characters share (U+00AC and U+FFE2, the wave dash
// and U+FF5E, ...); at the first such code the bytes sought end, and the
// rest is the conversion's to check. An item must start with the bytes
// sought, but for tag characters, which convert to nothing and may stand
// anywhere; when those bytes stand for the whole text, and the text is too
// short for a conversion cut at MaxLineBytes to end there, the item holds
// nothing else besides tags.
#pragma once

#include "platform/AnsiString.h"
#include "platform/ListText.h"

namespace vcl {

// The first index whose item is `text`, or -1.
int FindListItem(const ListItems& items, const AnsiString& text);

}  // namespace vcl
