// The backend checks, on the simulator.
#include "platform/sim/SimBackend.h"
#include "tests/platform/BackendConformance.h"

#include <algorithm>

namespace {

class SimHarness {
public:
    vcl::Backend& Backend() { return Sim; }
    bool Click(const std::string& name) { return Sim.Click(name); }
    bool Type(const std::string& name, const std::string& utf8) { return Sim.Type(name, utf8); }
    bool Close(const std::string& name) { return Sim.Close(name); }
    std::string Text(const std::string& name) { return Sim.Text(name); }
    bool Shown(const std::string& name)
    {
        const std::string form = name.substr(0, name.find('.'));
        return Sim.Get(name).Visible && Sim.Get(form).Visible;
    }
    bool Enabled(const std::string& name) { return Sim.Get(name).Enabled; }
    bool Focused(const std::string& name) { return Sim.Focused() == Sim.Get(name).Handle; }
    bool Minimized(const std::string& name) { return Sim.Get(name).Minimized; }
    bool Active(const std::string& name) { return Sim.ActiveWindow() && Sim.ActiveWindow()->Name == name; }
    bool Above(const std::string& upper, const std::string& lower)
    {
        const std::vector<std::string> order = Sim.Stacking();
        const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name); };
        return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
    }
    bool Minimize(const std::string& name) { return Sim.Minimize(name); }
    bool Restore(const std::string& name) { return Sim.Restore(name); }
    std::vector<std::string> TrayMenu()
    {
        std::vector<std::string> items;
        if (!Sim.TrayMenus().empty())
            for (const vcl::MenuItemData& item : Sim.TrayMenus().begin()->second)
                items.push_back(item.Caption.Shown.ToUtf8() + (item.Enabled ? "" : " disabled"));
        return items;
    }
    bool ChooseTrayMenuItem(int index) { return Sim.ChooseTrayMenuItem(index); }

    vcl::SimBackend Sim{vcl::TDateTime::Encode(2026, 12, 1, 7, 0)};
};

}  // namespace

namespace conformance {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendConformance, SimHarness);
}
