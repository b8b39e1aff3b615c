// The backend checks, on the simulator.
#include "platform/sim/SimBackend.h"
#include "tests/platform/BackendConformance.h"

#include <algorithm>

namespace {

// Lets the shared typed suite drive the simulated backend. One Sim object stands behind every
// call: Backend() hands it to the code under test, the action methods play the person's input into
// it, and the query methods read back what it would show. Most methods simply forward; the rest
// turn Sim's records into the strings and booleans that the checks compare.
class SimHarness {
public:
    vcl::Backend& Backend() { return Sim; }
    bool Click(const std::string& name) { return Sim.Click(name); }
    bool Type(const std::string& name, const std::string& utf8) { return Sim.Type(name, utf8); }
    bool Close(const std::string& name) { return Sim.Close(name); }
    bool Choose(const std::string& name, int index) { return Sim.Choose(name, index); }
    std::string Text(const std::string& name) { return Sim.Text(name); }
    bool Shown(const std::string& name)
    {
        // The part before the first dot names the form: "F.B" gives "F". Without a dot, find
        // returns npos and substr keeps the whole name, so a form is checked against itself.
        const std::string form = name.substr(0, name.find('.'));
        return Sim.Get(name).Visible && Sim.Get(form).Visible;
    }
    bool Enabled(const std::string& name) { return Sim.Get(name).Enabled; }
    // The simulated screen's pixels are the layer's units.
    vcl::TRect Pixels(const std::string& name) { return Sim.Get(name).Bounds; }
    double PixelsPerUnit(const std::string&) { return 1; }
    bool Focused(const std::string& name) { return Sim.Focused() == Sim.Get(name).Handle; }
    bool Minimized(const std::string& name) { return Sim.Get(name).Minimized; }
    // The pointer is tested first because there may be no active window.
    bool Active(const std::string& name) { return Sim.ActiveWindow() && Sim.ActiveWindow()->Name == name; }
    bool Above(const std::string& upper, const std::string& lower)
    {
        const std::vector<std::string> order = Sim.Stacking();
        const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name); };
        // A later place in the list counts as higher: with {"F", "G"}, G is above F. Both names
        // must be found first, as a missing upper would give end(), which compares greater than
        // any found place.
        return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
    }
    bool Minimize(const std::string& name) { return Sim.Minimize(name); }
    bool Restore(const std::string& name) { return Sim.Restore(name); }
    std::vector<std::string> TrayMenu()
    {
        // Only the first entry's menu is read; with no tray menu the list is empty.
        return Sim.TrayMenus().empty() ? std::vector<std::string>{} : Shown(Sim.TrayMenus().begin()->second);
    }
    bool ChooseTrayMenuItem(int index) { return Sim.ChooseTrayMenuItem(index); }
    bool ClickTrayIcon(conformance::TrayClick click)
    {
        using Mouse = vcl::SimBackend::Mouse;
        switch (click) {
        case conformance::TrayClick::Left: return Sim.ClickTrayIcon(Mouse::Left);
        case conformance::TrayClick::Double: return Sim.DoubleClickTrayIcon(Mouse::Left);
        case conformance::TrayClick::Right: return Sim.ClickTrayIcon(Mouse::Right);
        }
        return false;
    }
    std::vector<std::string> TrayIcons()
    {
        std::vector<std::string> tips;
        for (const auto& [key, icon] : Sim.TrayIcons())
            tips.push_back(icon.Tip.ToUtf8());
        return tips;
    }
    bool SetTrayHost(bool present)
    {
        Sim.SetTrayHost(present);
        return true;
    }
    std::vector<std::string> Menu() { return Sim.OpenMenu() ? Shown(Sim.OpenMenu()->MenuItems) : std::vector<std::string>{}; }
    bool ChooseMenuItem(int index) { return Sim.ChooseMenuItem(index); }
    std::vector<std::string> MessageBox()
    {
        const auto boxes = Sim.MessageBoxes();
        if (boxes.empty())
            return {};
        // Caption first, then text, from the last box in the list.
        return {boxes.back()->Caption.ToUtf8(), boxes.back()->TextUtf8()};
    }
    bool DismissMessageBox() { return Sim.Dismiss(); }
    bool Activate(const std::string& name) { return Sim.Activate(name); }
    bool EndSession()
    {
        Sim.EndSession();
        return true;
    }
    bool StartAgain() { return Sim.StartAgain(); }
    bool HoldFolderElsewhere()
    {
        Sim.SetFolderHeldElsewhere(true);
        return true;
    }

private:
    // Overloads the by-name Shown; the argument type picks between them. A disabled item captioned
    // "Open" becomes "Open disabled".
    static std::vector<std::string> Shown(const std::vector<vcl::MenuItemData>& items)
    {
        std::vector<std::string> shown;
        for (const vcl::MenuItemData& item : items)
            shown.push_back(item.Caption.Shown.ToUtf8() + (item.Enabled ? "" : " disabled"));
        return shown;
    }

    // Starts from a fixed 07:00 on 1 December 2026, not from the machine's clock.
    vcl::SimBackend Sim{vcl::TDateTime::Encode(2026, 12, 1, 7, 0)};
};

}  // namespace

namespace conformance {
// Must stand in the suite's own namespace, where the macro finds the names the suite registered.
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendConformance, SimHarness);
}
