// TTimer and TImage.
//
// TTimer calls OnTimer every Interval milliseconds while Enabled.
// A timer runs while it is enabled, has a positive interval and an
// OnTimer handler; setting any of them (re)starts or stops it at once, so
// a timer read from a description starts as soon as both its interval and
// its handler are set. It has a hidden window of its own, to which the
// message loop sends WM_TIMER in whatever loop is running.
#pragma once

#include "platform/Classes.h"
#include "platform/ClassInfo.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/WinTypes.h"

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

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

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

private:
    void UpdateTimer();
    void WndProc(TMessage& message);
    bool FEnabled = true;
    int FInterval = 1000;
    TNotifyEvent FOnTimer;
    HWND FWindowHandle = 0;
};

// A picture on a form: an icon, drawn from the image's top left corner.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    // The picture; after changing it, call PictureChanged.
    TIcon Picture;
    void PictureChanged();

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                           const std::string& name) override;
    void InitPeer() override;
};

}  // namespace vcl

#pragma pop_macro("GetClassInfo")
