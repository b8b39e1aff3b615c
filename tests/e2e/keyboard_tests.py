"""Where the keyboard goes, and which window comes onto the screen, on each
X11 window manager the program meets (openbox, xfwm4, kwin_x11), each with
a StatusNotifierItem tray: while another program's window opened after the
alert is open and after it closes, after the about box over the alert
closes, and while the about box is open from the tray with the main window
hidden. Driven with xdotool and wmctrl; the tray's menu over D-Bus."""

import time
import unittest

from desktop import Desktop
from window_order_tests import ABOUT, ALERT, WindowOrder

# Another program's plain window, which asks for the keyboard when it is
# mapped and ends when the window manager closes it.
OTHER = "another program"
OTHER_WINDOW = f"""
import tkinter
root = tkinter.Tk()
root.title({OTHER!r})
root.geometry("300x200+100+100")
root.after(100, root.focus_force)
root.mainloop()
"""


class KeyboardOn:
    """The cases, on the window manager WM."""
    WM = None

    def new_desktop(self):
        return Desktop(tray="sni", wm=self.WM)

    def acknowledge(self, alert):
        d = self.desktop
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ALERT), "Enter to acknowledge the alert")

    def alert_then_another_window(self):
        """The alert with the keyboard, then another program's window
        opened after it: the alert, that window and its process."""
        d = self.desktop
        self.start("@2026-12-15 07:34:57")
        alert = d.wait_for(lambda: d.window(ALERT), "the alert", timeout=15)
        self.wait_focus(alert, "the alert to have the keyboard")
        other = d.spawn(["/usr/bin/python3", "-c", OTHER_WINDOW])
        return alert, d.wait_for(lambda: d.window(OTHER), "the other program's window"), other

    def test_the_alert_keeps_the_keyboard_from_another_window_opened_after_it(self):
        d = self.desktop
        # Another program's window opens and asks for the keyboard, which
        # the window manager gives it; the full-screen alert takes it back
        # and stays above, and Enter reaches it while the other is open.
        alert, window, other = self.alert_then_another_window()
        time.sleep(1)
        self.wait_focus(alert, "the keyboard back on the alert")
        d.wait_for(lambda: self.above(alert, window), "the alert above the other window")
        self.shot(f"{self.WM}-alert-over-a-later-window.png")
        self.acknowledge(alert)
        self.assertIsNone(other.poll())
        d.run(["wmctrl", "-c", OTHER])
        other.wait(10)

    def test_the_alert_has_the_keyboard_again_when_another_window_over_it_closes(self):
        d = self.desktop
        # Another program's window opens and may have the keyboard for a
        # moment; it closes by the window manager's close. openbox then
        # gives the keyboard to no window, and goes on naming the closed
        # one active.
        alert, _, other = self.alert_then_another_window()
        d.run(["wmctrl", "-c", OTHER])
        other.wait(10)
        self.wait_focus(alert, "the keyboard back on the alert")
        self.acknowledge(alert)

    def test_the_alert_has_the_keyboard_again_when_the_about_box_over_it_closes(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:57")
        alert = d.wait_for(lambda: d.window(ALERT), "the alert", timeout=15)
        self.wait_focus(alert, "the alert to have the keyboard")
        # Three times: the window manager now and then keeps the keyboard
        # for itself as the box goes.
        for _ in range(3):
            box = self.open_about()
            self.wait_focus(box, "the box to have the keyboard")
            d.key_to_modal()
            d.wait_for(lambda: not d.window(ABOUT), "the box to close")
            self.wait_focus(alert, "the keyboard back on the alert")
        self.acknowledge(alert)

    def open_about_while_hidden(self):
        self.start()
        self.hide()
        box = self.open_about()
        self.wait_focus(box, "the box to have the keyboard")
        self.assertFalse(self.desktop.is_viewable(self.main), "the main window stays in the tray")
        return box

    def test_the_about_box_from_the_tray_leaves_the_hidden_main_window_hidden(self):
        d = self.desktop
        self.open_about_while_hidden()
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.assertFalse(d.is_viewable(self.main))
        self.assertFalse(d.has_taskbar_button(self.main))
        self.assertTrue(d.tray_icon())
        self.assertIsNone(self.proc.poll())

    def test_the_about_box_stays_above_the_main_window_brought_back_from_the_tray(self):
        d = self.desktop
        box = self.open_about_while_hidden()
        d.sni_call("Activate")
        d.wait_for(lambda: d.is_viewable(self.main), "the main window back")
        d.wait_for(lambda: self.above(box, self.main), "the box above the main window")
        self.wait_focus(box, "the box to keep the keyboard")
        d.key_to_modal()
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.wait_focus(self.main, "the main window to have the keyboard")


CASES = [name for name in dir(KeyboardOn) if name.startswith("test_")]
CLASSES = [type(f"KeyboardOn_{wm}", (KeyboardOn, WindowOrder), {"WM": wm}) for wm in ("openbox", "xfwm4", "kwin_x11")]


def load(program, shots):
    """The cases on each window manager, screenshots kept in shots."""
    WindowOrder.PROGRAM, WindowOrder.SHOTS = program, shots
    return unittest.TestSuite(cls(name) for cls in CLASSES for name in CASES)
