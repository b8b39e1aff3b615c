"""The real program on a Wayland desktop (weston, with and without a
StatusNotifierItem host), as a person there uses it: hidden into the tray
and brought back, the about box from the menu the panel shows, an alert
over the whole output, a second start, and a desktop without any tray."""

import os
import shutil
import time
import unittest

from wayland_desktop import WaylandDesktop

from program_fixture import MAIN, ProgramFixture

ALERT = "時間だよ"
ABOUT = "あばうと"


class OnWayland(ProgramFixture, unittest.TestCase):
    TRAY = "sni"

    def new_desktop(self):
        return WaylandDesktop(tray=self.TRAY)

    def hide(self):
        """Presses 「隠」: the window leaves the output, the item is there."""
        d = self.desktop
        d.press(MAIN, "隠")
        d.wait_for(lambda: not d.window(MAIN) and d.tray_icon(), "the program in the tray")

    def back(self, what):
        d = self.desktop
        d.wait_for(lambda: d.window(MAIN) and not d.tray_icon(), what)


class TrayOnWayland(OnWayland):
    def test_hidden_into_the_tray_it_comes_back(self):
        d = self.desktop
        self.start()
        self.hide()
        d.sni_call("Activate")
        self.back("the window back from the icon")
        self.hide()
        d.sni_menu_click("Active(&A)")
        self.back("the window back from the menu")
        # Again, then a second start in the same folder brings it back too,
        # and ends.
        self.hide()
        again = d.spawn([self.PROGRAM], cwd=self.dir)
        self.assertEqual(again.wait(15), 0)
        self.back("the window back from a second start")
        self.assertIsNone(self.proc.poll())

    def test_about_from_the_panels_menu_keeps_the_tray_and_stays_above(self):
        d = self.desktop
        self.start()
        self.assertEqual(d.sni_items(), [])  # no icon yet
        self.hide()
        self.assertEqual([item[1:] for item in d.sni_menu()], [("Active(_A)", True), ("About(_B)", True)])
        d.sni_menu_click("About(&B)")
        # The compositor places it (a Wayland program cannot): on the output.
        x, y, w, h = d.wait_for(lambda: d.window(ABOUT), "the about box")
        self.assertTrue(0 <= x and x + w <= d.width and 0 <= y and y + h <= d.height)
        if self.SHOTS:
            d.screenshot(os.path.join(self.SHOTS, "wayland-about.png"))
        d.press(ABOUT, "ああ、そうかい(O)")
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.assertFalse(d.window(MAIN))
        self.assertTrue(d.tray_icon())
        # Brought back while the box is open, the main window comes back
        # under the box, which stays above it: the box is then its child,
        # of the same application (one program to a task manager), and was
        # no child of the hidden window before.
        log = d.protocol_log()
        d.sni_menu_click("About(&B)")
        d.wait_for(lambda: d.window(ABOUT), "the about box again")
        d.sni_menu_click("Active(&A)")
        self.back("the window back under the box")
        d.wait_for(lambda: [w[0] for w in d.windows()] == [ABOUT, MAIN], "the box above the main window")
        made = d.wait_for(lambda: (made := d.toplevels(log))[-1:] == [(ABOUT, "tokotoko-bell", MAIN)] and made,
                          "the box mapped anew as the main window's child")
        self.assertEqual(made, [(ABOUT, "tokotoko-bell", None), (MAIN, "tokotoko-bell", None),
                                (ABOUT, "tokotoko-bell", MAIN)])
        d.press(ABOUT, "ああ、そうかい(O)")
        d.wait_for(lambda: [w[0] for w in d.windows()] == [MAIN], "the box to close, the main window to stay")

    def test_an_alert_covers_the_output_and_ends_in_the_tray(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:50")
        self.hide()
        d.wait_for(lambda: d.window(ALERT) == (0, 0, d.width, d.height), "the alert over the whole output",
                   timeout=30)
        self.assertEqual(d.windows()[0][0], ALERT)
        colours = set()
        for i in range(8):
            shot = d.screenshot(os.path.join(self.dir, f"alert{i}.png"))
            # Over weston's panel at the top, and in the far corner.
            colours.add((d.pixel(shot, 5, 5), d.pixel(shot, d.width - 5, d.height - 5)))
            if i == 0 and self.SHOTS:
                shutil.copy(shot, os.path.join(self.SHOTS, "wayland-alert.png"))
            time.sleep(0.2)
        self.assertTrue({("srgb(0,0,0)", "srgb(0,0,0)"), ("srgb(255,255,255)", "srgb(255,255,255)")} & colours,
                        colours)
        self.assertTrue(colours <= {("srgb(0,0,0)", "srgb(0,0,0)"), ("srgb(255,255,255)", "srgb(255,255,255)")},
                        colours)
        # The main window is behind the alert, with the icon; the panel's
        # menu stays live: Active(A) takes the icon away, and the alert
        # still covers the output.
        self.assertTrue(d.window(MAIN))
        d.sni_menu_click("Active(&A)")
        d.wait_for(lambda: not d.tray_icon(), "the icon to go during the alert")
        self.assertEqual(d.windows()[0], (ALERT, 0, 0, d.width, d.height))
        d.press("alert", "了解(O)")
        d.wait_for(lambda: not d.window(ALERT) and not d.window(MAIN) and d.tray_icon(),
                   "the program in the tray after the acknowledgement")
        d.sni_call("Activate")
        self.back("the window back after the alert")


class NoTrayOnWayland(OnWayland):
    TRAY = None

    def test_hiding_keeps_the_window_on_the_output(self):
        d = self.desktop
        self.start()
        d.press(MAIN, "隠")
        # The press is handled within a moment; the window stays.
        time.sleep(2)
        self.assertTrue(d.window(MAIN))
        self.assertIsNone(self.proc.poll())
        if self.SHOTS:
            d.screenshot(os.path.join(self.SHOTS, "wayland-no-tray.png"))


def load(program, shots):
    """The Wayland cases for the program, screenshots kept in shots."""
    OnWayland.PROGRAM = program
    OnWayland.SHOTS = shots
    loader = unittest.defaultTestLoader
    return unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in (TrayOnWayland, NoTrayOnWayland))
