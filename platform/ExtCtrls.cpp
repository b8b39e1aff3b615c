#include "platform/ExtCtrls.h"

#include "platform/Messages.h"

namespace vcl {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    FWindowHandle = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TTimer::~TTimer() { DeallocateHWnd(FWindowHandle); }

void TTimer::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetInterval(int v)
{
    if (v == FInterval)
        return;
    FInterval = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    FOnTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    MessageLoop& loop = MessageLoop::Current();
    loop.KillTimer(FWindowHandle, 1);
    if (FEnabled && FInterval > 0 && FOnTimer && !loop.SetTimer(FWindowHandle, 1, static_cast<UINT>(FInterval)))
        throw EOutOfResources();
}

void TTimer::WndProc(TMessage& message)
{
    if (message.Msg == WM_TIMER && FOnTimer)
        FOnTimer(this);
}

const ClassInfo& TTimer::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TTimer>("TTimer", TComponent::StaticClassInfo())
            .Creatable()
            .Prop("Enabled", [](TTimer& t, const PropValue& v) { t.Enabled = v.AsBool(); })
            .Prop("Interval", [](TTimer& t, const PropValue& v) { t.Interval = v.AsInt(); })
            .Event("OnTimer", [](TTimer& t, TNotifyEvent e) { t.OnTimer = std::move(e); })
            .Build();
    return info;
}

namespace {
const ClassRegistration registration{&TTimer::StaticClassInfo};
}  // namespace

}  // namespace vcl
