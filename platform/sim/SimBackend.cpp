/*
 * Plays a window system in memory: windows are records in a map, and the clock is a number that
 * moves forward while the program waits. Peer objects hold a reference to the simulator and a
 * handle, so what the program sets through them lands in the record that a test reads back. Input
 * goes the other way: a scripted step finds a window by name and reports a message for it, which
 * ends the current wait. Wait ties the two together by running due steps until something is
 * reported, the deadline comes or the stop time is passed. Controls must be destroyed before the
 * form that holds them.
 */
#include "platform/sim/SimBackend.h"

#include <cstdio>
#include <stdexcept>

namespace vcl {

namespace {

// Takes milliseconds that already count local time, so callers convert from UTC first. For 3723004
// the result is "01:02:03.004"; the date is dropped, so times on different days can look alike.
std::string Stamp(std::int64_t localMs)
{
    const TDateTime::Parts p = TDateTime(localMs).Decode();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", p.Hour, p.Minute, p.Second, p.Millisecond);
    return stamp;
}

// What each simulated peer knows: its simulator and its window's handle.
struct SimHandle {
    // A reference, not ownership: the simulator has to outlive its peers, whose destructors still
    // call it.
    SimBackend& Sim;
    HWND Handle;
};

// Casts sideways from the contract's interface to the second base class. A peer that is no
// SimHandle makes the reference cast throw std::bad_cast.
HWND HandleOf(WindowPeer& peer) { return dynamic_cast<SimHandle&>(peer).Handle; }

// Joins one peer interface of the contract with a SimHandle. Setters write straight to the
// window's record, so a test sees the new value without waiting for the program's loop.
template <class Base>
class SimPeer : public Base, public SimHandle {
public:
    SimPeer(SimBackend& sim, HWND handle) : SimHandle{sim, handle} {}
    // The record lives exactly as long as its peer; Remove also clears focus, stacking and
    // ownership that refer to it.
    ~SimPeer() override { Sim.Remove(Handle); }

    void SetBounds(const TRect& r) override { W().Bounds = r; }
    // A repeated call with the same state leaves no trace in the log, and changes to controls
    // (Parent not 0) are recorded but not logged.
    void SetVisible(bool visible) override
    {
        Window& w = W();
        if (w.Visible == visible)
            return;
        w.Visible = visible;
        if (w.Parent == 0)
            Sim.Note((visible ? "show " : "hide ") + w.Name);
    }
    void SetEnabled(bool enabled) override
    {
        Window& w = W();
        if (w.Enabled == enabled)
            return;
        w.Enabled = enabled;
        if (w.Parent == 0)
            Sim.Note((enabled ? "enable " : "disable ") + w.Name);
    }
    void SetFocus() override { Sim.Focus(Handle); }
    void SetFont(const FontSpec& font, bool) override { W().Font = font; }
    void SetHint(const AnsiString& hint) override { W().Hint = hint; }

protected:
    using Window = SimBackend::Window;
    // Looks the record up anew at every call. A handle without a record throws std::out_of_range
    // from the map's at().
    Window& W() { return Sim.Record(Handle); }
    // Counts real changes, not calls: setting red, red, blue on a record of another colour adds 2.
    // A test can thus tell a needless repaint from a change.
    void RecordColor(TColor color)
    {
        Window& w = W();
        if (w.Color != color) {
            w.Color = color;
            ++w.ColorChanges;
        }
    }
    void Show(const AcceleratedText& caption)
    {
        W().Text = caption.Shown;
        W().AcceleratorAt = caption.AcceleratorAt;
    }
};

class SimFormPeer final : public SimPeer<FormPeer> {
public:
    using SimPeer::SimPeer;
    // Showing also restores and raises, even if the form is already visible. A hidden, minimised
    // form therefore logs "restore" before "show".
    void SetVisible(bool visible) override
    {
        if (visible) {
            SetMinimized(false);
            Sim.Raise(Handle);
        }
        SimPeer::SetVisible(visible);
    }
    // Activating a window raises it, as window managers do.
    void SetFocus() override
    {
        // Counts calls by the program, also for a form that is active already; the window
        // manager's moves go through Sim.Focus directly and are not counted.
        ++W().Activations;
        Sim.Raise(Handle);
        SimPeer::SetFocus();
    }
    // Stores the link without restacking; the new order takes effect when the owner is next
    // raised. The band follows at once, as StaysOnTop reads the link afresh.
    void SetOwner(FormPeer* owner) override { W().Owner = owner ? HandleOf(*owner) : 0; }
    void BringToFront() override { Sim.Raise(Handle); }
    void SetInTaskbar(bool inTaskbar) override
    {
        Window& w = W();
        if (w.InTaskbar != inTaskbar)
            Sim.Note((inTaskbar ? "taskbar button " : "no taskbar button ") + w.Name);
        w.InTaskbar = inTaskbar;
    }
    // Log and report happen on a change of state only, but a call with false raises the form in
    // either case. After Minimize has set the flag, the program's own SetMinimized(true) is
    // therefore silent.
    void SetMinimized(bool minimized) override
    {
        Window& w = W();
        if (w.Minimized != minimized) {
            Sim.Note((minimized ? "minimize " : "restore ") + w.Name);
            Sim.Report(Handle, WM_SYSCOMMAND, minimized ? SC_MINIMIZE : SC_RESTORE);
        }
        w.Minimized = minimized;
        if (!minimized)
            Sim.Raise(Handle);
    }
    void SetCaption(const AnsiString& caption) override { W().Text = caption; }
    void SetColor(TColor color) override { RecordColor(color); }
    void SetStyle(const FormStyle& style) override { W().Style = style; }
    void SetIcon(const std::string& icoFile) override { W().Picture = icoFile; }
    void RequestAttention() override
    {
        ++W().AttentionRequests;
        Sim.Note("attention " + W().Name);
    }
    void SetAlertMessage(WindowPeer& message) override { W().AlertMessage = dynamic_cast<SimHandle&>(message).Handle; }
    // Replaces the one order the simulator keeps, so setting it for a second form overwrites that
    // of the first.
    void SetTabOrder(const std::vector<WindowPeer*>& order) override
    {
        std::vector<HWND> handles;
        for (WindowPeer* peer : order)
            handles.push_back(dynamic_cast<SimHandle&>(*peer).Handle);
        Sim.SetTabOrder(std::move(handles));
    }
};

class SimLabelPeer final : public SimPeer<LabelPeer> {
public:
    using SimPeer::SimPeer;
    void SetCaption(const AcceleratedText& caption) override { Show(caption); }
    void SetFocusControl(WindowPeer& control) override { W().FocusControl = dynamic_cast<SimHandle&>(control).Handle; }
};

class SimButtonPeer final : public SimPeer<ButtonPeer> {
public:
    using SimPeer::SimPeer;
    void SetCaption(const AcceleratedText& caption) override { Show(caption); }
};

class SimComboBoxPeer final : public SimPeer<ComboBoxPeer> {
public:
    using SimPeer::SimPeer;
    void SetStyle(bool editable, int) override { W().Editable = editable; }
    void SetColor(TColor color) override { RecordColor(color); }
    void SetItems(TextList items) override { W().Items = std::move(items); }
    // The index is stored unchecked, while the text is guarded: with 3 items and no edit field,
    // index 1 shows the second item, and -1 or 3 shows empty text. An editable box keeps the text
    // it has.
    void SetItemIndex(int index) override
    {
        Window& w = W();
        w.ItemIndex = index;
        // A list without an edit field shows the chosen item.
        if (!w.Editable)
            w.Text = index >= 0 && static_cast<size_t>(index) < w.ItemCount() ? w.Items->Item(static_cast<size_t>(index)) : AnsiString();
    }
    void SetEditText(const AnsiString& text) override { W().Text = text; }
};

class SimImagePeer final : public SimPeer<ImagePeer> {
public:
    using SimPeer::SimPeer;
    void SetPicture(const std::string& icoFile) override { W().Picture = icoFile; }
};

class SimMessageBoxPeer final : public MessageBoxPeer, public SimHandle {
public:
    SimMessageBoxPeer(SimBackend& sim, HWND handle) : SimHandle{sim, handle} {}
    ~SimMessageBoxPeer() override
    {
        // Noted here because Remove logs no line for a message box.
        Sim.Note("message box closed");
        Sim.Remove(Handle);
    }
};

// "Active(A), About(B)"; a disabled item in parentheses.
std::string MenuText(const std::vector<MenuItemData>& items)
{
    std::string shown;
    for (const MenuItemData& item : items) {
        const std::string text = item.Caption.Shown.ToUtf8();
        shown += (shown.empty() ? "" : ", ") + (item.Enabled ? text : "(" + text + ")");
    }
    return shown;
}

class SimPopupMenuPeer final : public PopupMenuPeer, public SimHandle {
public:
    SimPopupMenuPeer(SimBackend& sim, HWND handle) : SimHandle{sim, handle} {}
    ~SimPopupMenuPeer() override { Sim.Remove(Handle); }
    // The record outlives the closing of the menu: Visible marks it as open, and ChooseMenuItem
    // clears that. A later call replaces the items and position of the earlier one.
    void Popup(TPoint at, const std::vector<MenuItemData>& items) override
    {
        SimBackend::Window& w = Sim.Record(Handle);
        w.MenuItems = items;
        w.MenuAt = at;
        w.Visible = true;
        Sim.Note("menu [" + MenuText(items) + "] at " + std::to_string(at.X) + "," + std::to_string(at.Y));
    }
};

// A plain function, so that Minimize can hand it to Push as its test.
bool ShowingForm(const SimBackend::Window& w) { return w.What == SimBackend::Kind::Form && w.Showing(); }

// Push ignores the target and reports to the window it finds by name, which is why its callers
// pass 0.
InputEvent Input(HWND target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    InputEvent event;
    event.Target = target;
    event.Msg = msg;
    event.WParam = wParam;
    event.LParam = lParam;
    return event;
}

}  // namespace

// Takes the last change in the list that has begun, so the list must be in rising order of time.
// With a base of 3600000 and a change to 7200000 at instant T, T-1 gives 3600000 and T itself
// gives 7200000.
std::int64_t SimZone::GetUtcOffsetMs(TDateTime universal) const
{
    std::int64_t offset = FOffsetMs;
    for (const Change& change : FChanges)
        if (change.From.LocalMs() <= universal.LocalMs())
            offset = change.OffsetMs;
    return offset;
}

// FZone must stay declared before FStart, which is worked out with it. The double remainder rounds
// down to midnight also for times before the zero date: -1 gives a remainder of 86399999 and so a
// midnight of -86400000, where a single remainder would give 0.
SimBackend::SimBackend(TDateTime start, TSize screen, SimZone zone)
    : FZone(std::move(zone)),
      FStart(FZone.ToUniversalTime(start).LocalMs()),
      FStartDay(start.LocalMs() - (start.LocalMs() % 86400000 + 86400000) % 86400000),
      FScreen(screen)
{
}

// Adds the parts without checking ranges, so hour 25 is 01:00 on the next day. Time(9, 30) lies
// 34200000 ms after the start's midnight.
TDateTime SimBackend::Time(int hour, int minute, int second, int ms, int dayOffset) const
{
    return TDateTime(FStartDay + dayOffset * 86400000LL + hour * 3600000LL + minute * 60000LL + second * 1000LL + ms);
}

void SimBackend::At(TDateTime when, std::function<void()> step)
{
    AtUniversal(FZone.ToUniversalTime(when), std::move(step));
}

// The key is the distance from the start on the monotonic clock, taken now, so a later JumpClock
// does not move the step. The running number keeps steps of the same instant in the order they
// were scripted.
void SimBackend::AtUniversal(TDateTime when, std::function<void()> step)
{
    FScript.emplace(std::make_pair(when.LocalMs() - FStart, FStepOrder++), std::move(step));
}

// Uses the start as it stands now: after JumpClock(3600000), a step scripted for 10:00 in a zone
// with a constant offset is listed as 11:00.
std::vector<std::string> SimBackend::UnrunSteps() const
{
    std::vector<std::string> times;
    for (const auto& [key, step] : FScript)
        times.push_back(Stamp(FZone.ToLocalTime(TDateTime(FStart + key.first)).LocalMs()));
    return times;
}

// The deadline is on the monotonic clock. With the clock at 100, a step at 300 and a deadline of
// 500, the clock goes to 300 and the step runs; if it reports something, the wait ends there,
// otherwise the clock goes on to 500. Input already reported ends the wait before the clock moves.
void SimBackend::Wait(std::optional<std::int64_t> deadline)
{
    while (!Reported()) {
        // A step due at the very time of the deadline runs before the wait returns.
        const bool stepFirst = !FScript.empty() && (!deadline || FScript.begin()->first.first <= *deadline);
        const std::optional<std::int64_t> next = stepFirst ? FScript.begin()->first.first : deadline;
        // Nothing could ever end this wait, so the test fails at once instead of hanging.
        if (!next && FStop < 0)
            throw std::logic_error("simulation waits for ever: no timer, no step, no stop time");
        // The stop time itself still belongs to the run: a step or timer due exactly then is
        // served, one a millisecond later is not.
        if (!next || (FStop >= 0 && *next > FStop)) {
            FNow = std::max(FNow, FStop);
            throw SimStop{};
        }
        // A step scripted for a time already past, or an overdue deadline, is served now; the
        // clock never runs backwards.
        FNow = std::max(FNow, *next);
        if (!stepFirst)
            return;
        // Taken out of the script before it runs, because the step may add steps, enter a nested
        // wait or throw. Left in place, it would be found again by that nested wait and run twice.
        auto step = std::move(FScript.begin()->second);
        FScript.erase(FScript.begin());
        step();
    }
}

// Names need not be unique: the window with the lowest handle wins, as the map is ordered by
// handle. The pointer holds until that window is removed, since other insertions and removals do
// not move a map's entries.
const SimBackend::Window* SimBackend::Find(const std::string& name) const
{
    for (const auto& [handle, w] : FWindows)
        if (w.Name == name)
            return &w;
    return nullptr;
}

const SimBackend::Window& SimBackend::Get(const std::string& name) const
{
    if (const Window* w = Find(name))
        return *w;
    throw std::logic_error("no window " + name);
}

std::vector<const SimBackend::Window*> SimBackend::MessageBoxes() const
{
    std::vector<const Window*> boxes;
    for (const auto& [handle, w] : FWindows)
        if (w.What == Kind::MessageBox)
            boxes.push_back(&w);
    return boxes;
}

// The shared way for input by name. A missing window or one of the wrong kind leaves a line in the
// log and gives null; otherwise the caller gets the record, to change what the screen shows at
// once.
SimBackend::Window* SimBackend::Push(const std::string& name, InputEvent event, bool (*takes)(const Window&))
{
    const Window* w = Find(name);
    if (!w || !takes(*w)) {
        Note("no such input for " + name);
        return nullptr;
    }
    Report(w->Handle, event.Msg, event.WParam, event.LParam, std::move(event.Text));
    return &Record(w->Handle);
}

bool SimBackend::Click(const std::string& name)
{
    return Push(name, Input(0, CN_CLICKED), [](const Window& w) { return w.What == Kind::Button; });
}

void SimBackend::SetSystemColors(const TSystemColors& colors)
{
    if (colors == FSystemColors)
        return;
    // Stored before the forms are told, so a program that asks for the colours on the message gets
    // the new ones.
    FSystemColors = colors;
    for (const auto& [handle, window] : FWindows)
        if (window.What == Kind::Form)
            Report(handle, CN_SYSCOLORCHANGE);
}

void SimBackend::SetTrayHost(bool present)
{
    if (present == FTrayHost)
        return;
    FTrayHost = present;
    Note(present ? "tray host came" : "tray host went");
    if (FApplicationWindow != 0)
        Report(FApplicationWindow, CN_TRAYHOSTCHANGED);
}

// Sends the same message as Click, marked as a key press and carrying the monotonic time at which
// it was pressed.
bool SimBackend::PressKey(const std::string& name)
{
    return Push(name, Input(0, CN_CLICKED, ClickByKey, FNow), [](const Window& w) { return w.What == Kind::Button; });
}

// An index outside the list is refused here without a log line, while a missing window goes on to
// Push and is logged there. The record's index and text are left for the program to set.
bool SimBackend::Choose(const std::string& name, int index)
{
    const Window* w = Find(name);
    if (w && (index < 0 || static_cast<size_t>(index) >= w->ItemCount()))
        return false;
    return Push(name, Input(0, CN_SELECT, static_cast<WPARAM>(index)),
                [](const Window& w) { return w.What == Kind::ComboBox; });
}

bool SimBackend::Type(const std::string& name, const std::string& utf8)
{
    InputEvent e = Input(0, CN_EDITED);
    e.Text = AnsiString::FromUtf8(utf8);
    // Copied before the event is moved into Push, as the text is needed again for the record.
    const AnsiString typed = e.Text;
    Window* w = Push(name, std::move(e), [](const Window& w) { return w.What == Kind::ComboBox && w.Editable; });
    // The edit field shows what was typed at once.
    if (w)
        w->Text = typed;
    return w;
}

// A close request reaches any form: its close button, Alt+F4, a pager.
bool SimBackend::Close(const std::string& name)
{
    return Push(name, Input(0, WM_CLOSE), [](const Window& w) { return w.What == Kind::Form; });
}

bool SimBackend::Minimize(const std::string& name)
{
    Window* w = Push(name, Input(0, WM_SYSCOMMAND, SC_MINIMIZE), ShowingForm);
    if (!w)
        return false;
    // Set on the record directly, not through the peer, so the program gets one report of the move
    // and not two.
    w->Minimized = true;
    Note("minimize " + w->Name + " by the window manager");
    return true;
}

bool SimBackend::Restore(const std::string& name)
{
    Window* w = Push(name, Input(0, WM_SYSCOMMAND, SC_RESTORE),
                     [](const Window& w) { return w.What == Kind::Form && w.Visible && w.Minimized; });
    if (!w)
        return false;
    w->Minimized = false;
    Raise(w->Handle);
    Focus(w->Handle);
    Note("restore " + w->Name + " by the window manager");
    return true;
}

bool SimBackend::Activate(const std::string& name)
{
    // Does not use Push, as there is no message for the request itself: the program learns of it
    // through the WM_ACTIVATE that Focus leads to.
    const Window* w = Find(name);
    if (!w || !ShowingForm(*w)) {
        Note("no such input for " + name);
        return false;
    }
    const HWND form = w->Handle;
    Raise(form);
    Focus(form);
    return true;
}

// Moves the window to the end of the stack, then its owned windows after it, and theirs in turn.
// With the stack A, B, C where B owns A, raising B gives C, B, A. Owners must not form a ring, or
// this would not end.
void SimBackend::Raise(HWND handle)
{
    std::erase(FStack, handle);
    FStack.push_back(handle);
    for (const auto& [other, w] : FWindows)
        if (w.Owner == handle && other != handle)
            Raise(other);
}

// Inherited through the chain of owners, so a plain dialog of a stay-on-top form counts as on top
// too.
bool SimBackend::StaysOnTop(const Window& w) const
{
    if (w.Style.StayOnTop)
        return true;
    const auto owner = FWindows.find(w.Owner);
    return owner != FWindows.end() && StaysOnTop(owner->second);
}

// FStack knows nothing of bands; two passes put them in order here. With the stack A, B and A
// staying on top, the result is B, A. Hidden and minimised windows keep their place in FStack but
// are left out.
std::vector<std::string> SimBackend::Stacking() const
{
    std::vector<std::string> names;
    for (const bool above : {false, true})
        for (HWND handle : FStack)
            if (const Window& w = FWindows.at(handle); w.Showing() && StaysOnTop(w) == above)
                names.push_back(w.Name);
    return names;
}

// Gives a top-level window its own handle back, and 0 for a handle that has no record, such as the
// 0 of no focus.
HWND SimBackend::TopLevelOf(HWND handle) const
{
    auto it = FWindows.find(handle);
    while (it != FWindows.end() && it->second.Parent != 0)
        it = FWindows.find(it->second.Parent);
    return it == FWindows.end() ? 0 : it->first;
}

void SimBackend::Focus(HWND handle)
{
    const HWND top = TopLevelOf(handle);
    // A control is remembered for its form. A form itself passes the keyboard on to its remembered
    // control, if that still exists, and keeps it otherwise.
    if (top != handle)
        FLastFocus[top] = handle;
    else if (const auto last = FLastFocus.find(handle); last != FLastFocus.end() && FWindows.contains(last->second))
        handle = last->second;
    // Must come before FFocus changes, because SetActive reads the old focus to find the form that
    // loses the keyboard.
    SetActive(TopLevelOf(handle));
    FFocus = handle;
}

// A form that becomes the active window, or stops being it, is told so,
// as a window manager tells it.
void SimBackend::SetActive(HWND top)
{
    // Moving between two controls of one form ends here, so the form gets no activation message
    // for it.
    const HWND was = TopLevelOf(FFocus);
    if (top == was)
        return;
    // The old form is told before the new one. Handle 0 and message boxes fall out by the test and
    // get no message.
    for (const auto& [form, state] : {std::pair{was, WA_INACTIVE}, std::pair{top, WA_ACTIVE}})
        if (const auto it = FWindows.find(form); it != FWindows.end() && it->second.What == Kind::Form)
            Report(form, WM_ACTIVATE, state);
}

void SimBackend::DropKeyboard() { KeyboardAway(KeyboardWithNoWindow, "the keyboard to no window"); }

void SimBackend::KeyboardToAnotherProgram()
{
    KeyboardAway(KeyboardWithAnotherProgram, "the keyboard to another program's window");
}

void SimBackend::KeyboardAway(WPARAM where, const std::string& note)
{
    // Called while FFocus still names the old window, so that its form hears it is inactive.
    // FLastFocus is kept, and a later activation returns to the same control.
    SetActive(0);
    FFocus = 0;
    Note(note);
    if (FApplicationWindow != 0)
        Report(FApplicationWindow, CN_NOACTIVEWINDOW, where);
}

const SimBackend::Window* SimBackend::ActiveWindow() const
{
    const auto it = FWindows.find(TopLevelOf(FFocus));
    return it == FWindows.end() ? nullptr : &it->second;
}

bool SimBackend::Dismiss()
{
    // Walks from the highest handle down, so the newest box is found as long as handles rise. The
    // record stays until the program destroys the box's peer.
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it) {
        if (it->second.What == Kind::MessageBox) {
            Report(it->first, CN_DISMISSED);
            return true;
        }
    }
    return false;
}

bool SimBackend::StartAgain()
{
    if (FApplicationWindow == 0)
        return false;
    Report(FApplicationWindow, CN_ACTIVATEREQUEST);
    return true;
}

void SimBackend::EndSession() { Report(0, WM_QUIT); }

void SimBackend::Note(const std::string& what) { FLog.push_back(Stamp(LocalMs()) + " " + what); }

// Controls start visible and top-level windows hidden. The window is not put in FStack here;
// CreateForm and ShowMessageBox do that. The returned reference stays valid while other windows
// come and go.
SimBackend::Window& SimBackend::Add(Kind kind, HWND handle, HWND parent, const std::string& name)
{
    if (FWindows.contains(handle))
        throw std::logic_error("a window handle used twice: " + name);
    Window w;
    w.Handle = handle;
    w.What = kind;
    w.Parent = parent;
    w.Name = name;
    w.Visible = parent != 0;
    return FWindows.emplace(handle, std::move(w)).first->second;
}

void SimBackend::Remove(HWND handle)
{
    const Window& w = Record(handle);
    // Enforces the order of destruction: a control left behind would have a parent without a
    // record, and TopLevelOf would find no form for it.
    for (const auto& [other, child] : FWindows)
        if (child.Parent == handle)
            throw std::logic_error("window " + w.Name + " destroyed before its child " + child.Name);
    if (w.Parent == 0 && w.What != Kind::MessageBox)
        Note("destroy " + w.Name);
    if (FFocus == handle)
        FFocus = 0;
    // Drops what the window remembered as a form. An entry that names it as another window's last
    // control may remain, which is why Focus checks that the control exists.
    FLastFocus.erase(handle);
    std::erase(FStack, handle);
    // Owned windows live on without an owner instead of pointing to a handle that is gone.
    for (auto& [other, owned] : FWindows)
        if (owned.Owner == handle)
            owned.Owner = 0;
    FWindows.erase(handle);
}

std::unique_ptr<FormPeer> SimBackend::CreateForm(HWND handle, const std::string& name)
{
    Add(Kind::Form, handle, 0, name);
    // New forms enter on top while still hidden, so the order of creation does not show until they
    // are made visible.
    FStack.push_back(handle);
    return std::make_unique<SimFormPeer>(*this, handle);
}

std::unique_ptr<LabelPeer> SimBackend::CreateLabel(WindowPeer& parent, HWND handle, const std::string& name)
{
    Add(Kind::Label, handle, HandleOf(parent), name);
    return std::make_unique<SimLabelPeer>(*this, handle);
}

std::unique_ptr<ButtonPeer> SimBackend::CreateButton(WindowPeer& parent, HWND handle, const std::string& name)
{
    Add(Kind::Button, handle, HandleOf(parent), name);
    return std::make_unique<SimButtonPeer>(*this, handle);
}

std::unique_ptr<ComboBoxPeer> SimBackend::CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name)
{
    Add(Kind::ComboBox, handle, HandleOf(parent), name);
    return std::make_unique<SimComboBoxPeer>(*this, handle);
}

std::unique_ptr<ImagePeer> SimBackend::CreateImage(WindowPeer& parent, HWND handle, const std::string& name)
{
    Add(Kind::Image, handle, HandleOf(parent), name);
    return std::make_unique<SimImagePeer>(*this, handle);
}

// Returns at once with the box open; the answer comes later as CN_DISMISSED. Boxes share one name,
// so a test tells them apart through MessageBoxes.
std::unique_ptr<MessageBoxPeer> SimBackend::ShowMessageBox(HWND handle, const AnsiString& text,
                                                           const AnsiString& caption, BeepKind icon, FormPeer* owner,
                                                           bool stayOnTop)
{
    Window& w = Add(Kind::MessageBox, handle, 0, "MessageBox");
    w.Text = text;
    w.Caption = caption;
    w.Icon = icon;
    w.Visible = true;
    w.Owner = owner ? HandleOf(*owner) : 0;
    w.Style.StayOnTop = stayOnTop;
    // Raise also puts the box in the stack for the first time. Style and owner are set by now, so
    // it appears in the right band.
    Raise(handle);
    FFocus = handle;
    Note("message box [" + caption.ToUtf8() + "] " + text.ToUtf8());
    return std::make_unique<SimMessageBoxPeer>(*this, handle);
}

std::unique_ptr<PopupMenuPeer> SimBackend::CreatePopupMenu(HWND handle)
{
    Add(Kind::PopupMenu, handle, 0, "PopupMenu");
    return std::make_unique<SimPopupMenuPeer>(*this, handle);
}

const SimBackend::Window* SimBackend::OpenMenu() const
{
    for (const auto& [handle, w] : FWindows)
        if (w.What == Kind::PopupMenu && w.Visible)
            return &w;
    return nullptr;
}

bool SimBackend::ChooseMenuItem(int index)
{
    const Window* menu = OpenMenu();
    if (!menu || index < -1 || index >= static_cast<int>(menu->MenuItems.size()))
        return false;
    // Hidden first, so OpenMenu no longer finds it and a second choice from the same menu is
    // refused.
    Record(menu->Handle).Visible = false;
    // Shifted by one so that 0 can mean that nothing was chosen: -1 is sent as 0, and the first
    // item as 1.
    Report(menu->Handle, CN_MENUCLOSED, static_cast<WPARAM>(index + 1));
    return true;
}

bool SimBackend::Shell::Notify(TrayCommand command, const TrayIconData& icon)
{
    const auto key = std::make_pair(icon.Window, icon.Id);
    const bool present = FSim.FTrayIcons.contains(key);
    // An icon can be added once per window and id, and changed or deleted only while it is there.
    // A refused call is still recorded and logged, but changes no icon.
    const bool accepted = command == TrayCommand::Add ? !present : present;
    FSim.FTrayCalls.push_back({command, icon, accepted});
    // Indexed by the command's value, so the order must match that of TrayCommand.
    static constexpr const char* names[] = {"add", "modify", "delete"};
    FSim.Note(std::string("tray ") + names[static_cast<int>(command)] + (accepted ? "" : " refused"));
    if (!accepted)
        return false;
    if (command == TrayCommand::Delete)
        FSim.FTrayIcons.erase(key);
    else
        FSim.FTrayIcons[key] = icon;
    return true;
}

// An empty list takes the menu away. Menus are kept apart from icons: this does not ask whether
// the icon exists, and deleting an icon leaves its menu here.
void SimBackend::Shell::SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items)
{
    FSim.Note("tray menu [" + MenuText(items) + "]");
    if (items.empty())
        FSim.FTrayMenus.erase({window, id});
    else
        FSim.FTrayMenus[{window, id}] = items;
}

bool SimBackend::ChooseTrayMenuItem(int index, bool anyItem)
{
    if (FTrayIcons.empty())
        return false;
    // With several icons, the one with the lowest window handle and then the lowest id is used, as
    // in PushTray.
    const auto key = FTrayIcons.begin()->first;
    const auto menu = FTrayMenus.find(key);
    if (menu == FTrayMenus.end() || index < 0 || index >= static_cast<int>(menu->second.size()) ||
        !(anyItem || menu->second[static_cast<size_t>(index)].Enabled))
        return false;
    Report(key.first, CN_TRAYMENUCHOICE, key.second, index);
    return true;
}

// Reports in the form the icon asked for: its own callback message, with its id as WParam and the
// mouse message as LParam.
bool SimBackend::PushTray(std::initializer_list<UINT> mouseMessages)
{
    if (FTrayIcons.empty())
        return false;
    const TrayIconData& icon = FTrayIcons.begin()->second;
    for (UINT mouse : mouseMessages)
        Report(icon.Window, icon.CallbackMessage, icon.Id, static_cast<LPARAM>(mouse));
    return true;
}

bool SimBackend::ClickTrayIcon(Mouse button)
{
    switch (button) {
    case Mouse::Left: return PushTray({WM_LBUTTONDOWN, WM_LBUTTONUP});
    case Mouse::Right: return PushTray({WM_RBUTTONDOWN, WM_RBUTTONUP});
    case Mouse::Middle: return PushTray({WM_MBUTTONDOWN, WM_MBUTTONUP});
    }
    return false;
}

bool SimBackend::DoubleClickTrayIcon(Mouse button)
{
    switch (button) {
    case Mouse::Left: return PushTray({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    case Mouse::Right: return PushTray({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP});
    case Mouse::Middle: return PushTray({WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP});
    }
    return false;
}

// Glyphs are half the font's height wide for a one-byte character and the
// full height for a two-byte one, as in a Japanese fixed-pitch font.
TSize SimBackend::TextExtent(const FontSpec& font, const AnsiString& text)
{
    int width = 0;
    const std::string& b = text.Bytes();
    for (size_t i = 0; i < b.size(); ++i) {
        // A lead byte with its partner counts as one glyph: at height 12, one single-byte letter
        // and one two-byte character are 6 + 12 = 18 wide. A lead byte at the very end has no
        // partner and counts as a single byte.
        if (IsCp932LeadByte(static_cast<unsigned char>(b[i])) && i + 1 < b.size()) {
            width += font.PixelHeight;
            ++i;
        } else {
            // Whole-number division: a height of 13 gives 6.
            width += font.PixelHeight / 2;
        }
    }
    return {width, font.PixelHeight};
}

void SimBackend::Beep(BeepKind kind)
{
    ++FBeeps;
    Note(kind == BeepKind::Question ? "beep question" : kind == BeepKind::Error ? "beep error" : "beep");
}

namespace {

// A copy of the file's bytes as they were when it was opened.
class SimInputFile final : public InputFile {
public:
    explicit SimInputFile(std::string bytes) : FBytes(std::move(bytes)) {}
    std::uint64_t Size() override { return FBytes.size(); }
    // Reads as far as the bytes go: of 10 bytes, asking for 4 at offset 8 gives 2. The test on the
    // offset has to come first, as std::string::copy throws when it starts beyond the end.
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t count) override
    {
        if (offset >= FBytes.size())
            return 0;
        return FBytes.copy(into, count, static_cast<std::size_t>(offset));
    }

private:
    std::string FBytes;
};

}  // namespace

// A missing file and one held by another program look the same to the caller: null. Names are
// compared byte by byte, so case matters.
std::unique_ptr<InputFile> SimBackend::Folder::OpenForReading(const AnsiString& name)
{
    const auto file = Files.find(name.Bytes());
    if (file == Files.end() || file->second.Held)
        return nullptr;
    return std::make_unique<SimInputFile>(file->second.Bytes);
}

bool SimBackend::TakeListFolder()
{
    if (FFolderHeldElsewhere)
        Note("told the copy that holds the folder");
    return !FFolderHeldElsewhere;
}

void SimBackend::SetApplicationTitle(const AnsiString& title) { Note("title " + title.ToUtf8()); }

}  // namespace vcl
