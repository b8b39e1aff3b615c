# Writes a C++ source that registers the given files with the layer's
# embedded-file table (platform/EmbeddedFiles.h) while the program starts.
# Run as: cmake -DOUT=file.cpp -DFILES="a;b" -P embed.cmake
set(body "")
set(calls "")
set(index 0)
foreach(path IN LISTS FILES)
  if(IS_DIRECTORY "${path}")
    continue()
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(name "${path}" NAME)
  string(APPEND body "const char file${index}[] = {${bytes} 0};\n")
  string(APPEND calls "        vcl::RegisterEmbeddedFile(\"${name}\", std::string_view(file${index}, ${size}));\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated: files embedded into the program.
#include \"platform/EmbeddedFiles.h\"

namespace {
${body}
const struct Registration {
    Registration()
    {
${calls}    }
} registration;

}  // namespace
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
