#include "platform/sim/SimBackend.h"

#include <cstdio>
#include <stdexcept>

namespace vcl {

SimBackend::SimBackend(TDateTime start, TSize screen) : FStart(start.LocalMs()), FScreen(screen) {}

TDateTime SimBackend::Time(int hour, int minute, int second, int ms, int dayOffset) const
{
    const std::int64_t day = FStart - (FStart % 86400000 + 86400000) % 86400000;
    return TDateTime(day + dayOffset * 86400000LL + hour * 3600000LL + minute * 60000LL + second * 1000LL + ms);
}

void SimBackend::At(TDateTime when, std::function<void()> step)
{
    FScript.emplace(std::make_pair(when.LocalMs() - FStart, FStepOrder++), std::move(step));
}

std::optional<BackendEvent> SimBackend::Wait(std::optional<std::int64_t> deadline)
{
    for (;;) {
        if (!FInput.empty()) {
            BackendEvent e = std::move(FInput.front());
            FInput.pop_front();
            return e;
        }
        const bool stepFirst = !FScript.empty() && (!deadline || FScript.begin()->first.first <= *deadline);
        const std::optional<std::int64_t> next = stepFirst ? FScript.begin()->first.first : deadline;
        if (!next && FStop < 0)
            throw std::logic_error("simulation waits for ever: no timer, no step, no stop time");
        if (!next || (FStop >= 0 && *next > FStop)) {
            FNow = std::max(FNow, FStop);
            throw SimStop{};
        }
        FNow = std::max(FNow, *next);
        if (!stepFirst)
            return std::nullopt;
        auto step = std::move(FScript.begin()->second);
        FScript.erase(FScript.begin());
        step();
    }
}

SimBackend::Window* SimBackend::Lookup(WindowId id)
{
    auto it = FWindows.find(id);
    return it == FWindows.end() ? nullptr : &it->second;
}

const SimBackend::Window* SimBackend::Find(const std::string& name) const
{
    for (const auto& [id, w] : FWindows)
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
    for (const auto& [id, w] : FWindows)
        if (w.IsMessageBox)
            boxes.push_back(&w);
    return boxes;
}

bool SimBackend::Usable(const Window& w) const
{
    for (const Window* p = &w; p; p = p->Parent ? &FWindows.at(p->Parent) : nullptr)
        if (!p->Visible || !p->Enabled)
            return false;
    return true;
}

bool SimBackend::Post(const std::string& name, BackendEvent event, bool (*allowed)(const Window&))
{
    const Window* w = Find(name);
    if (!w || !Usable(*w) || !allowed(*w)) {
        Record("refused input to " + name);
        return false;
    }
    event.Target = w->Id;
    FInput.push_back(std::move(event));
    return true;
}

namespace {
BackendEvent Input(BackendEvent::Kind kind, WindowId target = NoWindow)
{
    BackendEvent e;
    e.What = kind;
    e.Target = target;
    return e;
}
}  // namespace

bool SimBackend::Click(const std::string& name)
{
    return Post(name, Input(BackendEvent::Kind::Click), [](const Window& w) { return w.Kind == WindowKind::Button; });
}

bool SimBackend::Choose(const std::string& name, int index)
{
    BackendEvent e = Input(BackendEvent::Kind::Choose);
    e.Index = index;
    const Window* w = Find(name);
    if (w && (index < 0 || index >= static_cast<int>(w->Items.size())))
        return false;
    return Post(name, e, [](const Window& w) { return w.Kind == WindowKind::ComboBox; });
}

bool SimBackend::Type(const std::string& name, const std::string& utf8)
{
    BackendEvent e = Input(BackendEvent::Kind::Edit);
    e.Text = AnsiString::FromUtf8(utf8);
    if (!Post(name, e, [](const Window& w) { return w.Kind == WindowKind::ComboBox && w.Editable; }))
        return false;
    // The edit field shows what was typed at once.
    Lookup(FInput.back().Target)->Text = e.Text;
    return true;
}

bool SimBackend::Close(const std::string& name)
{
    return Post(name, Input(BackendEvent::Kind::Close),
                [](const Window& w) { return w.Kind == WindowKind::Form && w.Style.SystemMenu && w.Style.Border; });
}

bool SimBackend::Dismiss()
{
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it) {
        if (it->second.IsMessageBox) {
            FInput.push_back(Input(BackendEvent::Kind::Dismiss, it->first));
            return true;
        }
    }
    return false;
}

void SimBackend::Record(const std::string& what)
{
    const TDateTime::Parts p = Clock().Decode();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", p.Hour, p.Minute, p.Second, p.Millisecond);
    FLog.push_back(stamp + what);
}

WindowId SimBackend::CreateWindow(WindowKind kind, WindowId parent, const std::string& name)
{
    Window w;
    w.Id = FNextId++;
    w.Kind = kind;
    w.Parent = parent;
    w.Name = name;
    w.Visible = parent != NoWindow;
    FWindows.emplace(w.Id, std::move(w));
    return FNextId - 1;
}

void SimBackend::DestroyWindow(WindowId id)
{
    Window* w = Lookup(id);
    if (!w)
        return;
    if (w->IsMessageBox)
        Record("message box closed");
    else if (w->Parent == NoWindow)
        Record("destroy " + w->Name);
    std::vector<WindowId> children;
    for (const auto& [cid, c] : FWindows)
        if (c.Parent == id)
            children.push_back(cid);
    for (WindowId c : children)
        DestroyWindow(c);
    std::erase_if(FInput, [id](const BackendEvent& e) { return e.Target == id; });
    if (FFocus == id)
        FFocus = NoWindow;
    FWindows.erase(id);
}

void SimBackend::SetText(WindowId id, const AnsiString& text)
{
    if (Window* w = Lookup(id))
        w->Text = text;
}

void SimBackend::SetBounds(WindowId id, const TRect& r)
{
    if (Window* w = Lookup(id))
        w->Bounds = r;
}

void SimBackend::SetColor(WindowId id, TColor color)
{
    if (Window* w = Lookup(id); w && w->Color != color) {
        w->Color = color;
        ++w->ColorChanges;
    }
}

void SimBackend::SetFont(WindowId id, const FontSpec& font)
{
    if (Window* w = Lookup(id))
        w->Font = font;
}

void SimBackend::SetVisible(WindowId id, bool visible)
{
    Window* w = Lookup(id);
    if (!w || w->Visible == visible)
        return;
    w->Visible = visible;
    if (w->Parent == NoWindow)
        Record((visible ? "show " : "hide ") + w->Name);
}

void SimBackend::SetEnabled(WindowId id, bool enabled)
{
    Window* w = Lookup(id);
    if (!w || w->Enabled == enabled)
        return;
    w->Enabled = enabled;
    if (w->Parent == NoWindow)
        Record((enabled ? "enable " : "disable ") + w->Name);
}

void SimBackend::SetFocus(WindowId id)
{
    if (Lookup(id))
        FFocus = id;
}

void SimBackend::SetHint(WindowId id, const AnsiString& hint)
{
    if (Window* w = Lookup(id))
        w->Hint = hint;
}

void SimBackend::SetTabOrder(const std::vector<WindowId>& order) { FTabOrder = order; }

void SimBackend::SetFormStyle(WindowId id, const FormStyle& style)
{
    if (Window* w = Lookup(id))
        w->Style = style;
}

void SimBackend::SetIcon(WindowId, const std::string&) {}

void SimBackend::SetComboStyle(WindowId id, bool editable, int)
{
    if (Window* w = Lookup(id))
        w->Editable = editable;
}

void SimBackend::SetItems(WindowId id, const std::vector<AnsiString>& items)
{
    if (Window* w = Lookup(id))
        w->Items = items;
}

void SimBackend::SetItemIndex(WindowId id, int index)
{
    if (Window* w = Lookup(id))
        w->ItemIndex = index;
}

// Glyphs are half the font's height wide for a one-byte character and the
// full height for a two-byte one, as in a Japanese fixed-pitch font.
TSize SimBackend::TextExtent(const FontSpec& font, const AnsiString& text)
{
    int width = 0;
    const std::string& b = text.Bytes();
    for (size_t i = 0; i < b.size(); ++i) {
        if (IsCp932LeadByte(static_cast<unsigned char>(b[i])) && i + 1 < b.size()) {
            width += font.PixelHeight;
            ++i;
        } else {
            width += font.PixelHeight / 2;
        }
    }
    return {width, font.PixelHeight};
}

void SimBackend::Beep(BeepKind kind)
{
    ++FBeeps;
    Record(kind == BeepKind::Question ? "beep question" : kind == BeepKind::Error ? "beep error" : "beep");
}

void SimBackend::SetApplicationTitle(const AnsiString& title) { Record("title " + title.ToUtf8()); }

WindowId SimBackend::ShowMessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon)
{
    Window w;
    w.Id = FNextId++;
    w.Name = "MessageBox";
    w.Text = text;
    w.Caption = caption;
    w.Icon = icon;
    w.Visible = true;
    w.IsMessageBox = true;
    Record("message box [" + caption.ToUtf8() + "] " + text.ToUtf8());
    FWindows.emplace(w.Id, std::move(w));
    return FNextId - 1;
}

}  // namespace vcl
