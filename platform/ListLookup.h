// Looking a CP932 text up among a list's items.
//
// The answer is the first index whose item, in CP932 (ListItems::Item),
// is the text byte for byte, as if each item were converted in turn. A
// CP932 list is compared as it is held. A UTF-8 or UTF-16 list is not
// converted item by item: the text's leading characters are turned into
// the list's own form once, and only an item whose held bytes could
// convert to them is converted and compared. Only a code that exactly one
// character encodes to is turned back so: not '?' (which every character
// CP932 lacks, every malformed sequence and every lone surrogate become),
// nor a code several characters share (U+00AC and U+FFE2, the wave dash
// and U+FF5E, ...); at the first such code the bytes sought end, and what
// follows is left to the conversion. Tag characters convert to nothing, so
// an item that holds one where the bytes part is converted too; so is an
// item whose conversion may have been cut to the text (a text of
// MaxLineBytes - 1 bytes or more).
#pragma once

#include "platform/AnsiString.h"
#include "platform/ListText.h"

namespace vcl {

// The first index whose item is `text`, or -1.
int FindListItem(const ListItems& items, const AnsiString& text);

}  // namespace vcl
