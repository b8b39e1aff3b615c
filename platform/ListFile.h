// Reading list files: a file's bytes, read once, cut into list items by
// the rules of platform/ListText.h.
#pragma once

#include "platform/ListText.h"

namespace vcl {

// Reads a list file by a name relative to the current directory, for
// reading only. A file that is missing, unreadable, not a regular file, or
// locked by another program raises EFOpenError with the name as given.
// The file is read once, up to the size it had when it was opened (what a
// writer appends meanwhile is not read) and never further than the first
// `maxLines` items can use (MostUsefulBytes): a larger file is cut there.
ListLines ReadListFile(const AnsiString& fileName, size_t maxLines);

}  // namespace vcl
