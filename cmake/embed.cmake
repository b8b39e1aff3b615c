# Writes a C++ source holding the bytes of the given files, found by name
# with vcl::FindEmbeddedFile. Run as: cmake -DOUT=file.cpp -DFILES="a;b" -P embed.cmake
set(body "")
set(table "")
set(index 0)
foreach(path IN LISTS FILES)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(name "${path}" NAME)
  string(APPEND body "const char file${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", std::string(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from forms/: the files embedded into the program.
#include \"platform/FormReader.h\"

#include <map>

namespace vcl {
namespace {
${body}}  // namespace

const std::string* FindEmbeddedFile(std::string_view name)
{
    static const std::map<std::string, std::string, std::less<>> files{
${table}    };
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}

}  // namespace vcl
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
