// The Qt event source: the clock, and Qt's event loop run one round at a
// time until the user has done something or a deadline has come.
//
// Qt never runs the program: there is no QApplication::exec(). Widgets'
// signals (a button clicked, an item picked, a key typed into a combo box,
// a form's close request, a message box answered) only report into the
// layer's queue. Wait() drives Qt's event loop, woken by a single-shot
// timer at the layer's deadline, until something is reported or the
// deadline has come. So every handler of the layer runs from the layer's
// own loop, and Qt's loop never nests the layer's code.
#pragma once

#include "platform/Backend.h"

#include <QTimer>

namespace vcl {

class QtEventSource final : public EventSource {
public:
    QtEventSource();

    std::int64_t UtcMs() override;
    std::int64_t UtcOffsetMs(std::int64_t utcMs) override;
    std::int64_t MonotonicMs() override;
    void Wait(std::optional<std::int64_t> deadline) override;

private:
    QTimer FWake;  // ends a wait at its deadline
};

}  // namespace vcl
