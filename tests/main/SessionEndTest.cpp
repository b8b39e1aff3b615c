// The session's end (logout, Ctrl+C, kill) in each state of the program,
// played on the simulator: WinMain returns 0 through the normal exit
// processing, every window destroyed and the tray icon removed.
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::At;
using testing_support::SimProgram;
using Mouse = vcl::SimBackend::Mouse;

namespace {

struct Case {
    const char* State;
    bool TimeFile;
    // Scripts the steps that bring the program into the state by 07:35:05.
    std::function<void(vcl::SimBackend&)> Script;
    // What is open when the session ends.
    std::vector<std::string> Open;
};

TEST(SessionEnd, EndsTheProgramCleanlyWhateverIsOpen)
{
    auto hide = [](vcl::SimBackend& sim) { sim.At(sim.Time(7, 34, 40), [&sim] { sim.Click("Form1.Button2"); }); };
    auto menu = [hide](vcl::SimBackend& sim) {
        hide(sim);
        sim.At(sim.Time(7, 34, 41), [&sim] { sim.ClickTrayIcon(Mouse::Right); });
    };
    const Case cases[] = {
        {"on screen", true, [](vcl::SimBackend&) {}, {"Form1"}},
        {"the alert, from the tray", true, hide, {"Form2"}},
        {"the alert over the about box", true,
         [menu](vcl::SimBackend& sim) {
             menu(sim);
             sim.At(sim.Time(7, 34, 42), [&sim] { sim.ChooseMenuItem(1); });
         },
         {"Form3", "Form2"}},
        {"the alert over the tray menu", true, menu, {"PopupMenu", "Form2"}},
        {"the start-up error box", false, [](vcl::SimBackend&) {}, {"MessageBox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.State);
        SimProgram program(At(7, 34, 30));
        vcl::SimBackend& sim = program.Sim;
        if (c.TimeFile)
            program.WriteFile("time.dat", "07:45\r\n");
        program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
        c.Script(sim);
        sim.At(sim.Time(7, 35, 5), [&] {
            for (const std::string& name : c.Open)
                EXPECT_TRUE(sim.Find(name) && sim.Find(name)->Visible) << name;
            sim.EndSession();
        });
        EXPECT_EQ(program.RunUntil(sim.Time(7, 36)), 0);
        EXPECT_EQ(sim.Clock().LocalMs(), sim.Time(7, 35, 5).LocalMs());
        EXPECT_EQ(sim.WindowCount(), 0u);
        EXPECT_TRUE(sim.TrayIcons().empty());
        if (!c.TimeFile) {
            // The main window was never shown.
            EXPECT_TRUE(std::none_of(sim.Log().begin(), sim.Log().end(),
                                     [](const std::string& l) { return l.ends_with(" show Form1"); }));
        }
    }
}

}  // namespace
