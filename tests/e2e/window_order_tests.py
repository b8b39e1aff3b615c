"""The real program's windows in the orders the tray, the timer and a person
open them, on openbox with a tray host: which one is on top, which one has
the keyboard, what the window manager's own minimise, restore and close do,
the frames the window manager is asked for, and the lists' colours."""

import os
import re
import subprocess
import unittest

from desktop import Desktop

from program_fixture import MAIN, ProgramFixture

ALERT, ABOUT = "時間だよ", "あばうと"
# _MOTIF_WM_HINTS bits: functions, decorations.
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x08, 0x10, 0x20
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40


class WindowOrder(ProgramFixture, unittest.TestCase):
    def new_desktop(self):
        # The StatusNotifierItem tray: its menu is reached over D-Bus, so
        # also while the full-screen alert covers every panel.
        return Desktop(tray="sni")

    # What the window manager and the X server say
    def focus(self):
        return self.desktop.run(["xdotool", "getwindowfocus"]).strip()

    def wait_focus(self, wid, what):
        self.desktop.wait_for(lambda: self.focus() == wid, what)

    def stacking(self):
        """The managed windows, bottom to top, as the window manager stacks them."""
        out = self.desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [str(int(w, 16)) for w in re.findall(r"0x[0-9a-f]+", out)]

    def above(self, upper, lower):
        order = self.stacking()
        return upper in order and lower in order and order.index(upper) > order.index(lower)

    def property(self, wid, name):
        return self.desktop.run(["xprop", "-id", wid, name])

    def allowed_actions(self, wid):
        return self.desktop._atoms(wid, "_NET_WM_ALLOWED_ACTIONS")

    def open_about(self):
        d = self.desktop
        d.choose_menu_item(d.open_menu(lambda: d.sni_call("ContextMenu")), "About(B)")
        return d.wait_for(lambda: d.window(ABOUT), "the about box")

    def hide(self):
        for _ in range(3):
            self.desktop.click_control(MAIN, "push button", "隠")
            try:
                return self.desktop.wait_for(lambda: not self.desktop.is_viewable(self.main) and
                                             self.desktop.tray_icon(), "the program in the tray", 8.0, False)
            except AssertionError:
                pass
        raise AssertionError("the hide button did not take the program into the tray")

    def shot(self, name):
        return self.desktop.screenshot(os.path.join(self.SHOTS, name))

    # The cases
    def test_an_about_box_opens_above_the_alert_and_gives_the_keyboard_back(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:57")
        alert = d.wait_for(lambda: d.window(ALERT), "the alert", timeout=15)
        self.wait_focus(alert, "the alert to have the keyboard")
        box = self.open_about()
        d.wait_for(lambda: self.above(box, alert) and d.is_viewable(box), "the box above the alert")
        self.assertIn(f"window id # {hex(int(alert))}", self.property(box, "WM_TRANSIENT_FOR"))
        self.wait_focus(box, "the box to have the keyboard")
        x, y, w, h = d.geometry(box)
        shot = self.shot("about-over-alert-full.png")
        # The box is drawn: its grey face, not the alert's black or white.
        self.assertEqual(d.pixel(shot, x + 4, y + h - 4), "srgb(239,239,239)")  # the face of Qt's own palette
        subprocess.run(["convert", shot, "-resize", "50%", os.path.join(self.SHOTS, "about-over-alert.png")],
                       check=True)
        # The window manager's activation of the alert (a click on it) is
        # handed back to the box at once.
        d.run(["xdotool", "mousemove", "40", "40", "click", "1"])
        self.wait_focus(box, "the keyboard back on the box after a click on the alert")
        self.assertTrue(self.above(box, alert))
        # Enter closes the box; the alert has the keyboard again, and Enter
        # acknowledges it.
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.wait_focus(alert, "the keyboard back on the alert")
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ALERT), "the alert to close")
        d.wait_for(lambda: not d.is_viewable(self.main) and d.tray_icon(), "the program in the tray")
        self.assertIsNone(self.proc.poll())

    def test_an_alert_opens_above_an_about_box_which_comes_back_with_the_window(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:40")
        self.hide()
        box = self.open_about()
        self.wait_focus(box, "the box to have the keyboard")
        alert = d.wait_for(lambda: d.window(ALERT), "the alert", timeout=30)
        d.wait_for(lambda: self.above(alert, box) and self.above(alert, self.main), "the alert above the box")
        self.wait_focus(alert, "the alert to have the keyboard")
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ALERT), "the alert to close")
        # Into the tray with the box; the icon brings both back, the box on
        # top with the keyboard.
        d.wait_for(lambda: not d.is_viewable(box) and not d.is_viewable(self.main) and d.tray_icon(),
                   "the program in the tray with the box")
        d.sni_call("Activate")
        d.wait_for(lambda: d.is_viewable(box) and d.is_viewable(self.main), "both windows back")
        d.wait_for(lambda: self.above(box, self.main), "the box above the main window")
        self.wait_focus(box, "the box to have the keyboard again")
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.wait_focus(self.main, "the main window to have the keyboard")

    def test_a_minimise_by_the_window_manager_is_undone_by_the_alert(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:45")
        d.wait_for(lambda: self.focus() == self.main, "the main window active")
        d.run(["xdotool", "windowminimize", self.main])
        d.wait_for(lambda: not d.is_viewable(self.main), "the main window minimised")
        self.assertTrue(d.has_taskbar_button(self.main))
        alert = d.wait_for(lambda: d.window(ALERT), "the alert", timeout=30)
        d.wait_for(lambda: d.is_viewable(self.main) and not d.has_taskbar_button(self.main),
                   "the main window back behind the alert, without its button")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", d.window_states(self.main))
        self.assertTrue(self.above(alert, self.main))
        self.wait_focus(alert, "the alert to have the keyboard")
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ALERT), "the alert to close")

    def motif_hints(self, wid):
        """(functions, decorations) of the window's _MOTIF_WM_HINTS."""
        values = self.property(wid, "_MOTIF_WM_HINTS").split("=", 1)[1].split(",")
        return int(values[1], 0), int(values[2], 0)

    def test_restoring_from_the_tray_keeps_the_about_box_on_top(self):
        d = self.desktop
        self.start()
        # The main window: minimise and close, no maximise.
        functions, _ = self.motif_hints(self.main)
        self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), MWM_FUNC_MINIMIZE)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", self.allowed_actions(self.main))
        self.hide()
        box = self.open_about()
        self.wait_focus(box, "the box to have the keyboard")
        # A dialog frame: close only is asked for. (openbox keeps a minimise
        # button on every dialog whatever the hints say; what it does is
        # the application's, below.)
        functions, decorations = self.motif_hints(box)
        self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE | MWM_FUNC_CLOSE), MWM_FUNC_CLOSE)
        self.assertEqual(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", d._atoms(box, "_NET_WM_WINDOW_TYPE"))
        actions = self.allowed_actions(box)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", actions)
        d.sni_call("Activate")
        d.wait_for(lambda: d.is_viewable(self.main) and d.has_taskbar_button(self.main), "the main window back")
        d.wait_for(lambda: self.above(box, self.main), "the box above the main window")
        self.wait_focus(box, "the box to keep the keyboard")
        # A click on the main window is handed on to the box.
        x, y, _, _ = d.geometry(self.main)
        d.run(["xdotool", "mousemove", str(x + 150), str(y + 130), "click", "1"])
        self.wait_focus(box, "the keyboard back on the box after a click on the main window")
        self.assertTrue(self.above(box, self.main))
        # The window manager's minimise of the box minimises the
        # application; the main window's taskbar button brings both back,
        # the box above with the keyboard.
        d.run(["xdotool", "windowminimize", box])
        d.wait_for(lambda: not d.is_viewable(box) and not d.is_viewable(self.main), "both windows minimised")
        self.assertTrue(d.has_taskbar_button(self.main))
        d.run(["xdotool", "windowactivate", self.main])
        d.wait_for(lambda: d.is_viewable(box) and d.is_viewable(self.main), "both windows back")
        d.wait_for(lambda: self.above(box, self.main), "the box above the main window again")
        self.wait_focus(box, "the box to have the keyboard again")
        # The window manager's close is the box's close button.
        d.run(["wmctrl", "-c", ABOUT])
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.wait_focus(self.main, "the main window to have the keyboard")
        self.assertIsNone(self.proc.poll())

    def test_the_lists_are_white_with_black_text(self):
        d = self.desktop
        self.start("@2026-12-15 07:30:00")
        d.wait_for(lambda: "今日は07:45発のバスに乗ろう" in d.accessible_texts(), "the main window drawn")
        x, y, _, _ = d.geometry(self.main)
        shot = self.shot("main-window-lists.png")
        # Inside each list's field, to the right of its text, left of its
        # arrow; the form around them in the button face.
        for left, width in ((8, 81), (120, 73), (216, 81)):
            field = d.pixel(shot, x + left + width - 26, y + 24 + 11)
            self.assertGreaterEqual(min(map(int, re.findall(r"\d+", field))), 250, (left, field))
            # Its text: the darkest pixel where the text stands is black.
            darkest = subprocess.run(["convert", shot, "-crop", f"30x15+{x + left + 4}+{y + 28}", "-colorspace",
                                      "gray", "-format", "%[min]", "info:"], capture_output=True, text=True).stdout
            self.assertLess(float(darkest), 0.1 * 65535, left)
        self.assertEqual(d.pixel(shot, x + 4, y + 60), "srgb(239,239,239)")  # the face of Qt's own palette

    def test_typing_a_vehicle_of_a_utf8_list_chooses_it(self):
        d = self.desktop
        with open(os.path.join(self.dir, "trans.dat"), "wb") as f:
            f.write("バス\n電車\n".encode())
        self.start("@2026-12-15 07:30:00")
        d.wait_for(lambda: "今日は07:45発のバスに乗ろう" in d.accessible_texts(), "the main window drawn")
        # Into the vehicle's field, the one text field of the window.
        d.click_control(MAIN, "text")
        d.run(["xdotool", "key", "ctrl+a"])
        d.type_text("電車")
        d.wait_for(lambda: "今日は07:45発の電車に乗ろう" in d.accessible_texts(), "the typed vehicle chosen")
        self.shot("main-window-typed-vehicle.png")


def load(program, shots):
    """The cases for the program, screenshots kept in shots."""
    WindowOrder.PROGRAM, WindowOrder.SHOTS = program, shots
    return unittest.defaultTestLoader.loadTestsFromTestCase(WindowOrder)
