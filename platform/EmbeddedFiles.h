// Files built into the program: form descriptions, icons.
//
// Each module embeds its own files at build time (cmake/embed.cmake writes
// a source that registers them while the program starts) and finds them
// again by name. A name is registered once; the bytes live as long as the
// program.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// The bytes of an embedded file, or null when there is none of that name.
const std::string* FindEmbeddedFile(std::string_view name);

// Adds a file to the table; a second file of the same name is refused.
void RegisterEmbeddedFile(std::string_view name, std::string_view bytes);

}  // namespace vcl
