// The form reader on any bytes: a description is read or refused with
// EReadError, never anything worse.
#include "platform/FormReader.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        vcl::ParseFormText("fuzz.form", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vcl::EReadError&) {
    }
    return 0;
}
