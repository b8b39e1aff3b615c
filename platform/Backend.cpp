#include "platform/Backend.h"

#include <stdexcept>

namespace vcl {

namespace {
Backend* current = nullptr;
}

Backend& CurrentBackend()
{
    if (!current)
        throw std::logic_error("no backend: the layer is used outside a PlatformSession");
    return *current;
}

void SetCurrentBackend(Backend* backend) { current = backend; }

}  // namespace vcl
