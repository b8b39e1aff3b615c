#include "platform/ExtCtrls.h"

#include "platform/Application.h"

namespace vcl {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() { Application->StopTimer(this); }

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
    Application->StopTimer(this);
    if (FEnabled && FInterval > 0 && FOnTimer)
        Application->StartTimer(this, FInterval);
}

void TTimer::DoTimer()
{
    if (FOnTimer)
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

}  // namespace vcl
