#include "platform/NestedLoop.h"

#include <stdexcept>

namespace vcl {

NestedLoop::NestedLoop(LoopHost* host) : FHost(host)
{
    if (!FHost)
        return;
    if (FHost->InLoop())
        throw std::logic_error("a loop is already running for this object");
    FHost->FAlive = std::make_shared<const bool>(true);
    FAlive = FHost->FAlive;
}

NestedLoop::~NestedLoop()
{
    // The host is out of its loop while the undoing runs, and the loop
    // still knows whether the host is there.
    const std::shared_ptr<const bool> alive = FAlive.lock();
    if (alive)
        FHost->FAlive.reset();
    for (auto undo = FUndo.rbegin(); undo != FUndo.rend(); ++undo)
        (*undo)();
}

HWND NestedLoop::Receive(TWndMethod receiver)
{
    MessageLoop& loop = MessageLoop::Current();
    const HWND handle = loop.NewHandle();
    loop.Join(handle, std::move(receiver));
    AtEnd([handle] { MessageLoop::Current().Leave(handle); });
    return handle;
}

void NestedLoop::AtEnd(std::function<void()> undo) { FUndo.push_back(std::move(undo)); }

void NestedLoop::RunUntil(const std::function<bool()>& done)
{
    MessageLoop& loop = MessageLoop::Current();
    while (!HostGone() && !loop.Terminated() && !done())
        loop.HandleOne();
}

}  // namespace vcl
