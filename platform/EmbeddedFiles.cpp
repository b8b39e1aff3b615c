/*
 * Keeps named byte strings in one process-wide map, filled by registration and read by lookup,
 * both through Table().
 */
#include "platform/EmbeddedFiles.h"

#include <map>
#include <stdexcept>

namespace vcl {
namespace {

std::map<std::string, std::string, std::less<>>& Table()
{
    // Built on first use, so sources that register files during static initialisation find it
    // ready in any order.
    static std::map<std::string, std::string, std::less<>> files;
    return files;
}

}  // namespace

const std::string* FindEmbeddedFile(std::string_view name)
{
    auto& files = Table();
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}

void RegisterEmbeddedFile(std::string_view name, std::string_view bytes)
{
    if (!Table().emplace(std::string(name), std::string(bytes)).second)
        throw std::logic_error("embedded file registered twice: " + std::string(name));
}

}  // namespace vcl
