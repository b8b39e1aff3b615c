// Reading list files: a text file cut into lines, one list item each.
//
// The rules, byte for byte:
// - a line ends at CR, at LF, or at the pair CR LF (one break); LF CR is two
//   breaks with an empty line between;
// - a NUL ends the current line and the whole text;
// - a last line without a break is a line; a break at the very end adds no
//   empty line; an empty file has no lines;
// - nothing is trimmed, a byte-order mark stays part of the first line;
// - a line longer than MaxLineBytes is cut to that many bytes, never in the
//   middle of a two-byte character.
// Text is CP932. A file whose bytes are well-formed UTF-8 and hold a
// non-ASCII character is taken as UTF-8 and converted to CP932 first
// ('?' for a character CP932 lacks), so that files saved by a Linux editor
// read right.
#pragma once

#include "platform/AnsiString.h"

#include <string>
#include <vector>

namespace vcl {

constexpr int MaxLineBytes = 4095;

std::vector<AnsiString> SplitListText(std::string_view bytes);

// Reads a whole file by a name relative to the current directory, for
// reading only. A file that is missing, unreadable, not a regular file, or
// locked by another program raises EFOpenError with the name as given.
std::string ReadWholeFile(const AnsiString& fileName);

}  // namespace vcl
