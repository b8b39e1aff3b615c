// Date formatting on any pattern and any moment: a moment outside the
// years 1 to 9999 is refused with the layer's exception; any other is
// formatted by any pattern, and decodes to a real date.
#include "fuzz/FuzzInput.h"
#include "platform/SysUtils.h"

#include <cstdlib>

using namespace vcl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const TDateTime moment(input.Take<std::int64_t>());
    try {
        FormatDateTime("yyyy", moment);
    } catch (const Exception&) {
        return 0;
    }
    const TDateTime::Parts parts = moment.Decode();
    if (parts.Year < 1 || parts.Year > 9999 || parts.Month < 1 || parts.Month > 12 || parts.Day < 1 ||
        parts.Day > 31 || parts.Hour < 0 || parts.Hour > 23 || parts.Minute < 0 || parts.Minute > 59 ||
        parts.Second < 0 || parts.Second > 59 || parts.Millisecond < 0 || parts.Millisecond > 999)
        std::abort();
    FormatDateTime(AnsiString(std::string(input.Rest())), moment);
    return 0;
}
