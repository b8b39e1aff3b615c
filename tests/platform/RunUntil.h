// Waiting in a test the way the program waits: handling the layer's
// messages on the backend under test until a condition holds.
#pragma once

#include "platform/Application.h"
#include "platform/ExtCtrls.h"

#include <cstdint>
#include <functional>

namespace conformance {

// Handles messages until `done` holds or `ms` milliseconds of the backend's
// clock have passed; a ticking timer keeps every wait short. False when the
// time ran out.
inline bool RunUntil(vcl::Backend& backend, const std::function<bool()>& done, int ms)
{
    vcl::TTimer ticker(nullptr);
    ticker.Interval = 10;
    ticker.OnTimer = [](vcl::TObject*) {};
    const std::int64_t end = backend.Events().MonotonicMs() + ms;
    while (!done()) {
        if (backend.Events().MonotonicMs() >= end)
            return false;
        vcl::Application->HandleMessage();
    }
    return true;
}

}  // namespace conformance
