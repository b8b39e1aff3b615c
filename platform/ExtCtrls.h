// TTimer: calls OnTimer every Interval milliseconds while Enabled.
//
// A timer runs while it is enabled, has a positive interval and an
// OnTimer handler; setting any of them (re)starts or stops it at once, so
// a timer read from a description starts as soon as both its interval and
// its handler are set. Its ticks are handled by the application's loops.
#pragma once

#include "platform/Classes.h"
#include "platform/ClassInfo.h"

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TProp<bool, TTimer> Enabled{this, &TTimer::GetEnabled, &TTimer::SetEnabled};
    int GetInterval() const { return FInterval; }
    void SetInterval(int v);
    TProp<int, TTimer> Interval{this, &TTimer::GetInterval, &TTimer::SetInterval};
    TNotifyEvent GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);
    TProp<TNotifyEvent, TTimer> OnTimer{this, &TTimer::GetOnTimer, &TTimer::SetOnTimer};

    // Called by the application when the timer is due.
    void DoTimer();

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

private:
    void UpdateTimer();
    bool FEnabled = true;
    int FInterval = 1000;
    TNotifyEvent FOnTimer;
};

}  // namespace vcl
