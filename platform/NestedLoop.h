// A loop nested on the call stack: a modal form, a message box, a pop-up
// menu.
//
// Each one handles one message at a time until it is done, the quit
// message comes, or the object whose loop it is goes away in the middle of
// it (a form destroyed by a timer while it is shown modally, a menu whose
// owner is destroyed while it is open). What the loop set up when it began
// -- the windows it disabled, the receiver its peer reports to -- is undone
// when it ends, however it ends, in the reverse order, exception or not.
//
// The object a loop belongs to holds a LoopHost. Its end is seen by the
// loop through a weak reference, so no raw flag on the loop's stack frame
// is ever written from a destructor.
#pragma once

#include "platform/Messages.h"

#include <functional>
#include <memory>
#include <vector>

namespace vcl {

// Held by an object that runs nested loops of its own.
class LoopHost {
public:
    // Whether one of its loops is running.
    bool InLoop() const { return FAlive != nullptr; }

private:
    friend class NestedLoop;
    std::shared_ptr<const bool> FAlive;
};

class NestedLoop {
public:
    // `host`: the object the loop belongs to, or null. A host runs one
    // loop at a time.
    explicit NestedLoop(LoopHost* host = nullptr);
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    // A receiver of the loop's own, for the peer it shows: its handle
    // stays joined until the loop ends.
    HWND Receive(TWndMethod receiver);
    // Something to undo when the loop ends, even after its host has gone.
    void AtEnd(std::function<void()> undo);
    // Handles messages until `done()`, the quit message or the host's end.
    void RunUntil(const std::function<bool()>& done);
    // The host was destroyed while the loop ran.
    bool HostGone() const { return FHost != nullptr && FAlive.expired(); }

private:
    LoopHost* FHost;
    std::weak_ptr<const bool> FAlive;
    std::vector<std::function<void()>> FUndo;
};

}  // namespace vcl
