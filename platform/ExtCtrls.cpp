/*
 * Implements a timer that runs on the message loop and a control that shows an icon through its
 * backend peer. The timer's setters store their value and call UpdateTimer, which alone decides
 * whether the loop's timer runs; WM_TIMER then arrives at a hidden window and becomes an OnTimer
 * call. The image sends its icon to the peer after a change, and once more when the peer is set
 * up.
 */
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
    // The old timer goes first, so a change starts a full new interval, and nothing is left
    // running when a condition below fails.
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

TImage::TImage(TComponent* AOwner) : TControl(AOwner)
{
    FBounds.Width = 105;
    FBounds.Height = 105;
}

void TImage::PictureChanged()
{
    // A picture read from a description can come before the peer exists; it is not lost, as
    // InitPeer calls this again.
    if (auto* peer = PeerAs<ImagePeer>())
        peer->SetPicture(Picture.Data());
}

std::unique_ptr<WindowPeer> TImage::CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                               const std::string& name)
{
    return backend.CreateImage(*parent, handle, name);
}

void TImage::InitPeer()
{
    TControl::InitPeer();
    PictureChanged();
}

const ClassInfo& TImage::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TImage>("TImage", TControl::StaticClassInfo())
                                      .Creatable()
                                      .Prop("Picture.Data",
                                            [](TImage& i, const PropValue& v) {
                                                // SetData alone would leave an existing peer showing
                                                // the old icon, hence the call after it.
                                                i.Picture.SetData(v.AsIcon());
                                                i.PictureChanged();
                                            })
                                      .Build();
    return info;
}

namespace {
const ClassRegistration registration{&TTimer::StaticClassInfo, &TImage::StaticClassInfo};
}  // namespace

}  // namespace vcl
