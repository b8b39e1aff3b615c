#!/usr/bin/python3
"""The real program on the desktops people run (shells.py): KDE Plasma on
Wayland and on X11, GNOME Shell on Wayland, XFCE, LXQt and sway, each brought up once and
all its cases run in it, driven as a person there would: a click on 「隠」,
on the tray icon and with the right button on it, keys in the menu the
panel draws, Enter on the alert and the about box, a second start, another
program's window over ours, the panel going and coming back.

Input: each case clicks and types through the shell's real input
(Shell.INPUT: xdotool on X11, KWin's fake-input protocol on KDE Wayland,
Mutter's RemoteDesktop interface on GNOME, wlroots' virtual pointer and
keyboard on sway); the program's controls are
found on the accessibility bus by role and name, and the window state is
read from the window manager itself.

Usage: shell_tests.py PATH/TO/tokotoko-bell [SCREENSHOT_DIR]
SHELLS=kde,xfce runs only those shells; E2E_ONLY=WORD[,WORD...] only the
cases whose names hold one of the words."""

import contextlib
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import MODAL_KEY_DELAY  # noqa: E402
from program_fixture import BUS, MAIN  # noqa: E402
import shells  # noqa: E402

ALERT = "時間だよ"
ABOUT = "あばうと"
NOTICE = "@2026-12-15 07:34:56"  # four seconds before the alert of the 07:45 bus

# Cases that fail on these shells today, with the fault: expected to
# fail until it is mended (take the line out then).
FAILS_TODAY = {}


class OnShell(unittest.TestCase):
    SHELL = None
    PROGRAM = None
    SHOTS = None
    shell = None

    @classmethod
    def setUpClass(cls):
        # One shell for all the cases; one that does not come up fails
        # every case of it, loudly.
        cls.shell = cls.SHELL().__enter__()

    @classmethod
    def tearDownClass(cls):
        if cls.shell is not None:
            cls.shell.__exit__(None, None, None)

    def setUp(self):
        self.d = self.shell
        self.dir = tempfile.mkdtemp(prefix="tokotoko-shell-")
        with open(os.path.join(self.dir, "time.dat"), "wb") as f:
            f.write(b"07:45\r\n")
        with open(os.path.join(self.dir, "trans.dat"), "wb") as f:
            f.write(BUS + b"\r\n")
        self.others = []

    def tearDown(self):
        # A menu a case left open (a panel's) goes with Escape.
        self.d.key("Escape")
        for p in [*self.others, getattr(self, "proc", None)]:
            if p is not None:
                self.d._end(p)
        # The next case starts from an empty desktop: the program's windows
        # and icon gone, the panel there.
        if not self.d.panel_running():
            self.d.stop_panel()
            self.d.start_panel()
        self.d.wait_for(lambda: not [w for w in self.d.windows() if w.title in (MAIN, ALERT, ABOUT)],
                        "the program's windows to go")
        self.d.wait_for(lambda: not self.d.tray_icon(), "the program's icon to go")
        shutil.rmtree(self.dir, ignore_errors=True)

    # What a person does and sees

    def install_entry(self):
        """Installs the program's desktop entry for the session, as the
        package does, starting the program under test in the case's
        folder; gives its name."""
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "data", "tokotoko-bell.desktop")) as f:
            lines = [line for line in f.read().splitlines() if not line.startswith(("Exec=", "TryExec="))]
        folder = os.path.join(self.d.env["XDG_DATA_HOME"], "applications")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "tokotoko-bell.desktop")
        with open(path, "w") as f:
            f.write("\n".join(lines + [f"Exec={self.PROGRAM}", f"Path={self.dir}"]) + "\n")
        self.addCleanup(os.remove, path)
        return os.path.basename(path)

    def start(self, clock=None, env=None, stderr=subprocess.PIPE):
        self.proc = self.d.spawn([self.PROGRAM], clock, cwd=self.dir, env=env or self.d.env, stderr=stderr)
        return self.d.wait_for(lambda: self.d.window(MAIN), "the main window", timeout=30)

    def hide(self):
        """Clicks 「隠」: the window leaves the screen, the icon is drawn. A
        window the window manager has just shown may take a first click
        for its activation (openbox): a person clicks again."""
        for attempt in range(3):
            if self.d.window(MAIN):
                self.d.press(MAIN, "push button", "隠")
            try:
                self.d.wait_for(lambda: not self.d.window(MAIN), "the main window to leave the screen",
                                timeout=6, report=attempt == 2)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        return self.d.wait_for(self.d.tray_icon, "the tray icon", timeout=30)

    def wait_shown(self, title, what):
        return self.d.wait_for(lambda: self.d.window(title), what, timeout=30)

    def wait_keyboard(self, title, what):
        """Waits until the window has the keyboard, as the window manager says."""
        self.d.wait_for(lambda: self.d.active() == title, what)

    def open_about_from_the_tray(self):
        """The right button on the icon, then About(B) in the panel's menu;
        again, as a person would, when no box came."""
        for attempt in range(2):
            self.d.click_tray_icon("right")
            time.sleep(1.0)  # the panel draws its menu
            self.d.menu_item("About(B)")
            try:
                return self.d.wait_for(lambda: self.d.window(ABOUT), "the about box", timeout=8,
                                       report=attempt == 1)
            except AssertionError:
                if attempt == 1:
                    raise
                self.d.key("Escape")

    def enter(self):
        """Enter, as a person presses it after seeing a box or the alert."""
        time.sleep(MODAL_KEY_DELAY)
        self.d.key("Return")

    def wait_alert(self):
        alert = self.d.wait_for(lambda: self.d.window(ALERT), "the alert", timeout=30)
        self.wait_keyboard(ALERT, "the alert to take the keyboard")
        return alert

    def shot(self, name):
        if self.SHOTS:
            os.makedirs(self.SHOTS, exist_ok=True)
            self.d.screenshot(os.path.join(self.SHOTS, f"{self.d.NAME}-{name}.png"))

    def not_lost(self):
        """The main window can be reached: on the screen, or minimised with
        its taskbar button."""
        w = next((w for w in self.d.windows() if w.title == MAIN), None)
        return w is not None and (not w.minimized or not w.skip_taskbar)

    def assert_nothing_over_the_alert(self, name="alert"):
        d = self.d
        # Above everything, the panel too, as the window manager stacks them
        # (a panel raised over it may not have been drawn yet).
        order = [w.title for w in d.windows() if not w.minimized]
        self.assertEqual(order[0], ALERT, order)
        # Nothing of the panel over it: its corners, panel strip included,
        # show the alert's black or white, once the compositor has drawn it
        # (sway tells a window's new state before it draws it).
        folder = self.SHOTS or d.runtime
        os.makedirs(folder, exist_ok=True)
        seen = []

        def corners():
            shot = d.screenshot(os.path.join(folder, f"{d.NAME}-{name}.png"))
            seen.append({d.pixel(shot, x, y) for x, y in ((3, 3), (d.width - 3, 3), (3, d.height - 3),
                                                          (d.width - 3, d.height - 3))})
            return seen[-1] <= {"srgb(0,0,0)", "srgb(255,255,255)"} and len(seen[-1]) <= 2
        with contextlib.suppress(AssertionError):
            d.wait_for(corners, "the alert drawn", timeout=5, report=False)
        self.assertLessEqual(len(seen[-1]), 2, seen[-1])
        self.assertLessEqual(seen[-1], {"srgb(0,0,0)", "srgb(255,255,255)"})

    # The cases

    def test_hide_into_the_tray_and_back_with_a_click(self):
        # Input: real clicks on 「隠」 and on the icon.
        d = self.d
        main = self.start()
        if not isinstance(d, shells.Gnome):  # there Qt draws the frame, inside the window
            self.assertEqual((main.w, main.h), (304, 145))
        self.assertFalse(main.skip_taskbar)
        if d.WAYLAND:
            self.assertEqual(main.app, "tokotoko-bell")
        x, y, w, h = self.hide()
        # The walker, drawn at a tray icon's size, not a generic icon.
        self.assertTrue(8 <= w <= 48 and 8 <= h <= 48, (w, h))
        if d.CLICK_OPENS_MENU:
            # The host decides alone there: a click opens the menu, a
            # double-click brings the window back.
            d.click_tray_icon("left")
            time.sleep(1.5)
            self.assertIsNone(d.window(MAIN))
            d.key("Escape")
            d.click_tray_icon("left", double=True)
        else:
            d.click_tray_icon("left")
        self.wait_shown(MAIN, "the window back from a click on the icon")
        d.wait_for(lambda: not d.tray_icon(), "the icon to go")
        self.assertTrue(d.window(MAIN).active)

    def test_the_panels_menu_opens_the_about_box_and_keeps_the_tray(self):
        # Input: real clicks (the right button on the icon), keys in the
        # panel's menu and Enter on the box.
        d = self.d
        self.start()
        self.hide()
        about = self.open_about_from_the_tray()
        self.shot("about-from-the-tray")
        # The hidden window stays hidden, the icon stays, and the box is
        # the program's: the same app id, no entry of its own.
        time.sleep(1)
        self.assertIsNone(d.window(MAIN))
        self.assertTrue(d.tray_icon())
        if d.WAYLAND:
            self.assertEqual(about.app, "tokotoko-bell")
        self.wait_keyboard(ABOUT, "the about box to take the keyboard")
        self.enter()
        d.wait_for(lambda: not d.window(ABOUT), "the about box to close on Enter")
        time.sleep(1)
        self.assertIsNone(d.window(MAIN))
        self.assertTrue(d.tray_icon())
        # Active(A) brings the window back; a box opened over it then
        # belongs to it and is grouped with it.
        d.click_tray_icon("right")
        time.sleep(1.0)
        d.menu_item("Active(A)")
        self.wait_shown(MAIN, "the window back from Active(A)")
        self.hide()
        self.open_about_from_the_tray()
        d.click_tray_icon("right")
        time.sleep(1.0)
        d.menu_item("Active(A)")
        self.wait_shown(MAIN, "the window back under the box")
        d.wait_for(lambda: [w.title for w in d.windows() if w.title in (MAIN, ABOUT)] == [ABOUT, MAIN],
                   "the box above the window")
        self.shot("about-over-the-window")
        if isinstance(d, shells.Kde):
            box = next(c for c in d.kwin_windows() if c["title"] == ABOUT)
            self.assertEqual((box["app"], box["transientFor"]), ("tokotoko-bell", MAIN))
        elif d.WAYLAND:
            self.assertEqual(d.window(ABOUT).app, "tokotoko-bell")
        else:
            self.assertTrue(d.window(ABOUT).skip_taskbar, "the box has no taskbar button of its own")
        self.wait_keyboard(ABOUT, "the box to have the keyboard")
        self.enter()
        d.wait_for(lambda: not d.window(ABOUT), "the box to close")
        self.assertTrue(d.window(MAIN))

    def test_the_alert_covers_the_screen_takes_the_keyboard_and_ends_in_the_tray(self):
        # Input: a real Enter.
        d = self.d
        self.start(NOTICE)
        self.hide()
        alert = self.wait_alert()
        self.assertEqual((alert.x, alert.y, alert.w, alert.h), (0, 0, d.width, d.height))
        self.assertTrue(alert.fullscreen)
        self.assert_nothing_over_the_alert()
        self.enter()
        d.wait_for(lambda: not d.window(ALERT), "the alert to close on Enter")
        self.assertIsNone(d.window(MAIN))
        d.wait_for(d.tray_icon, "the program back in the tray")

    def test_the_alert_stays_above_a_window_opened_after_it(self):
        # Input: another program's window, then a real Enter.
        d = self.d
        self.start(NOTICE)
        self.wait_alert()
        # It asks for the keyboard as it opens (on GNOME it is given it);
        # on X11 the alert, full screen and above, takes it back: nothing
        # else can be seen to type into.
        other = d.other_window(front=isinstance(d, shells.Gnome))
        self.others.append(other)
        time.sleep(1)
        if isinstance(d, shells.Gnome):
            # Mutter keeps a full-screen window above the others only while
            # it has the keyboard, gives a window it maps the keyboard and
            # lets no Wayland program keep itself above: the later window
            # stands over the alert with the keyboard, and the alert is in
            # front with the keyboard again as that window goes.
            order = [w.title for w in d.windows() if not w.minimized]
            self.assertEqual(order[0], d.OTHER[1], order)
            self.assertEqual(d.active(), d.OTHER[1])
            d._end(other)
            d.wait_for(lambda: [w.title for w in d.windows() if not w.minimized][0] == ALERT,
                       "the alert in front again")
        else:
            order = [w.title for w in d.windows() if not w.minimized]
            self.assertIn(d.OTHER[1], order, "the other window is still there, under the alert")
        self.wait_keyboard(ALERT, "the alert to keep the keyboard")
        self.assert_nothing_over_the_alert("alert-over-a-later-window")
        # (xfwm4 writes only _NET_WM_STATE_FULLSCREEN for a window that is
        # full screen and above; it keeps the other to itself.)
        if not d.WAYLAND and not isinstance(d, shells.Xfce):
            self.assertTrue(d.window(ALERT).above, "the alert is kept above (_NET_WM_STATE_ABOVE)")
        self.enter()
        d.wait_for(lambda: not d.window(ALERT), "Enter to reach the alert")

    def test_the_keyboard_comes_back_to_the_alert_when_a_window_over_it_closes(self):
        # Input: another program's window taken away, then a real Enter.
        d = self.d
        self.start(NOTICE)
        self.wait_alert()
        other = d.other_window(front=False)
        self.others.append(other)
        d._end(other)
        self.wait_keyboard(ALERT, "the keyboard back at the alert")
        self.enter()
        d.wait_for(lambda: not d.window(ALERT), "Enter to reach the alert")

    def test_the_keyboard_comes_back_to_the_alert_after_an_about_box_over_it(self):
        # Input: About(B) chosen in the menu the program hands the panel,
        # over D-Bus as the panel does (the alert covers the panel), then a
        # real Enter on the box and on the alert; three times, as the
        # keyboard was lost now and then.
        d = self.d
        self.start(NOTICE)
        self.hide()
        self.wait_alert()
        for attempt in range(3):
            d.sni_menu_click("About(&B)")
            box = self.wait_shown(ABOUT, "the about box over the alert")
            if not d.ACTIVATION_FOCUSES:
                # The box is above the alert and marked; a person clicks it.
                box = d.wait_for(lambda: (w := d.window(ABOUT)) and w.attention and w,
                                 "the about box marked as wanting attention")
                d.click(box.x + box.w // 2, box.y + box.h // 3)
            self.wait_keyboard(ABOUT, "the about box to take the keyboard")
            self.enter()
            d.wait_for(lambda: not d.window(ABOUT), "the about box to close")
            self.wait_keyboard(ALERT, f"the keyboard back at the alert ({attempt + 1}. time)")
            self.assertTrue(d.window(ALERT))
        self.enter()
        d.wait_for(lambda: not d.window(ALERT), "Enter to reach the alert")

    def test_a_second_start_brings_the_window_forward(self):
        # Input: another program's window, a second start in the same folder
        # (from a terminal; on GNOME from the dash too, the shell's own
        # launch asked through its Eval; on X11 with a launcher's id too).
        d = self.d
        main = self.start()
        other = d.other_window()
        self.others.append(other)
        if isinstance(d, shells.Gnome):
            # Over the window, as a person drags it there: Mutter marks only
            # a covered window as wanting attention.
            d.move_window(d.OTHER[1], main.x, main.y)
        again = d.spawn([self.PROGRAM], cwd=self.dir)
        self.assertEqual(again.wait(15), 0)
        d.wait_for(lambda: (w := d.window(MAIN)) and (w.active or w.attention),
                   "the running window activated, or marked as wanting attention")
        if isinstance(d, shells.Gnome):
            # Mutter activates a window only with a token asked with the
            # serial of an input event, which a start from a terminal has
            # not: it marks the window as wanting attention (GNOME Shell
            # then tells "… is ready").
            self.assertFalse(d.window(MAIN).active)
            d.wait_for(lambda: d.notified(f"“{MAIN}” is ready"), "GNOME Shell's word that the window is ready")
            # Started from the dash, the start has the id of the shell's
            # launch sequence, stamped with the click's time: Mutter
            # activates the window with it, and the feedback ends.
            d.launch_from_dash(self.install_entry())
            d.wait_for(lambda: (w := d.window(MAIN)) and w.active, "the running window activated from the dash")
            self.assertEqual(len([w for w in d.windows() if w.title == MAIN]), 1, "no second window")
            d.wait_for(lambda: d.launch_feedback() == [], "the launch feedback over")
        if not d.WAYLAND:
            # A start from a launcher that asked for launch feedback (its
            # DESKTOP_STARTUP_ID): the feedback ends, though that start
            # opens no window.
            startup = f"tokotoko-test-{os.getpid()}_TIME{d.server_time()}"
            with d.startup_messages() as messages:
                again = d.spawn([self.PROGRAM], cwd=self.dir, env=dict(d.env, DESKTOP_STARTUP_ID=startup))
                self.assertEqual(again.wait(15), 0)
                d.wait_for(lambda: f'remove: ID="{startup}"' in messages(), "the launch sequence removed")
        # From the tray too (the other window gone: it may cover 「隠」).
        d._end(other)
        self.hide()
        again = d.spawn([self.PROGRAM], cwd=self.dir)
        self.assertEqual(again.wait(15), 0)
        self.wait_shown(MAIN, "the window back from the tray on a second start")

    def test_the_window_is_never_lost_when_the_panel_goes_and_comes_back(self):
        # Input: a real click on 「隠」; the panel ended and started again.
        d = self.d
        self.start()
        self.hide()
        d.stop_panel()
        d.wait_for(self.not_lost, "a way back to the window without the panel")
        if d.WAYLAND:
            self.assertTrue(d.window(MAIN), "a Wayland desktop without a tray host shows the window")
        d.start_panel()
        d.wait_for(lambda: d.tray_icon() or d.window(MAIN), "the icon back in the new panel, or the window")
        self.assertTrue(d.tray_icon() or self.not_lost())


class OnKde(OnShell):
    """Cases of KDE's own."""

    def test_an_alert_opening_behind_another_window_asks_for_attention(self):
        # Input: another program's window in front when the alert opens.
        # The program's Wayland requests are logged (WAYLAND_DEBUG) to see
        # what it asks of KWin.
        d = self.d
        log = os.path.join(self.dir, "wayland.log")
        with open(log, "wb") as err:
            self.start("@2026-12-15 07:33:50 x10", env=dict(d.env, WAYLAND_DEBUG="1"), stderr=err)
        self.others.append(d.other_window())
        before = os.path.getsize(log)
        d.wait_for(lambda: (w := d.window(ALERT)) and (w.active or w.attention),
                   "the alert active, or marked as wanting attention", timeout=30)
        # The alert's surface is the one whose toplevel takes its title;
        # an activation is asked for it, with a token asked for it too.
        with open(log, "rb") as f:
            f.seek(before)
            sent = [line.decode(errors="replace").split(" -> ", 1)[1].strip() for line in f if b" -> " in line]
        text = " ".join(sent)
        surfaces = dict(re.findall(r"get_xdg_surface\(new id (xdg_surface@\d+), (wl_surface@\d+)\)", text))
        toplevels = {top: surfaces[xdg]
                     for xdg, top in re.findall(r"(xdg_surface@\d+)\.get_toplevel\(new id (xdg_toplevel@\d+)\)", text)}
        titled = next(i for i, line in enumerate(sent) if re.match(rf'xdg_toplevel@\d+\.set_title\("{ALERT}"\)', line))
        surface = toplevels[sent[titled].split(".", 1)[0]]
        asked = [line for line in sent[titled:] if line.startswith("xdg_activation")]
        self.assertIn(f"set_surface({surface})", " ".join(asked), sent[titled:])
        self.assertTrue(any(re.match(rf'xdg_activation_v1@\d+\.activate\(".+", {surface}\)', line) for line in asked),
                        sent[titled:])

class OnSway(OnShell):
    """Cases of sway's own."""

    def test_the_keyboard_comes_back_to_the_alert_after_another_window_is_focused_over_it(self):
        # Input: sway's focus command (what its key bindings run) on another
        # program's window, which sway leaves behind the full-screen alert
        # when it opens; the window then closed, and a real Enter.
        d = self.d
        self.start(NOTICE)
        self.wait_alert()
        other = d.other_window()
        self.others.append(other)
        title = d.OTHER[1]
        d.run(["swaymsg", f"[title=\"{title}\"] focus"])
        # sway ends the alert's full screen to show the window focused.
        d.wait_for(lambda: d.active() == title, "the other window focused")
        self.assertFalse(d.window(ALERT).fullscreen)
        d._end(other)
        self.wait_keyboard(ALERT, "the keyboard back at the alert")
        self.enter()
        d.wait_for(lambda: not d.window(ALERT), "Enter to reach the alert")


def shell_cases(shell_class):
    """The cases on one shell (and its own), those failing there today
    marked so."""
    known = FAILS_TODAY.get(shell_class.NAME, {})
    members = {"SHELL": shell_class}
    for name in known:
        # A case of this shell's own: the mark is an attribute of the
        # function, which the other shells share.
        members[name] = unittest.expectedFailure(functools.wraps(getattr(OnShell, name))(
            lambda self, case=getattr(OnShell, name): case(self)))
    own = {shells.Kde: OnKde, shells.Sway: OnSway}.get(shell_class, OnShell)
    return type(f"On{shell_class.__name__}", (own,), members)


SHELLS = [shells.Kde, shells.KdeX11, shells.Gnome, shells.Xfce, shells.Lxqt]
SHELLS += [shells.Sway]


def load(program, shots, only=None):
    OnShell.PROGRAM = program
    OnShell.SHOTS = shots
    loader = unittest.defaultTestLoader
    chosen = [s for s in SHELLS if not only or s.NAME in only]
    return unittest.TestSuite(loader.loadTestsFromTestCase(shell_cases(s)) for s in chosen)


if __name__ == "__main__":
    program = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(os.path.dirname(program),
                                                                               "screenshots")
    suite = load(program, shots, os.environ.get("SHELLS", "").split(",") if os.environ.get("SHELLS") else None)
    if os.environ.get("E2E_ONLY"):
        words = os.environ["E2E_ONLY"].split(",")

        def cases(tests):
            for test in tests:
                yield from cases(test) if isinstance(test, unittest.TestSuite) else [test]
        suite = unittest.TestSuite(t for t in cases(suite) if any(word in t.id() for word in words))
    started = time.time()
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    for test in result.unexpectedSuccesses:
        print(f"now passes, take it out of FAILS_TODAY: {test.id()}")
    print(f"the shells' cases took {time.time() - started:.0f} s")
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
