// Reading list files: a file's bytes, read once, cut into list items by
// the rules of platform/ListText.h.
#pragma once

#include "platform/Backend.h"
#include "platform/ListText.h"

namespace vcl {

// Reads a list file of `files` by a name relative to the list folder, for
// reading only. A file that cannot be opened (see FileSystem) or read
// raises EFOpenError with the name as given. The file is read once, up to
// the size it had when it was opened (what a writer appends meanwhile is
// not read) and never further than the first `maxLines` items can use
// (MostUsefulBytes): a larger file is cut there.
ListLines ReadListFile(FileSystem& files, const AnsiString& fileName, size_t maxLines);
// The same in the running backend's list folder.
ListLines ReadListFile(const AnsiString& fileName, size_t maxLines);

}  // namespace vcl
