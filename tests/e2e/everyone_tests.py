"""The real program with the settings people have on their desktops: a dark
palette (qt6ct, as a user sets one), a screen reader's view of every
window on the accessibility bus, and an alert that asks for the user's
attention as it opens."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from desktop import APP_NODES, Desktop

from program_fixture import MAIN, ProgramFixture

ALERT = "時間だよ"
URGENCY_HINT = 1 << 8     # of WM_HINTS' flags (ICCCM)

# Every node of the program on the accessibility bus, as JSON lines:
# role, name, states, extents on the screen, and the names of the nodes
# that label it.
TREE = APP_NODES + r"""
for node in app_nodes(sys.argv[1]):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        labels = [t.name for r in node.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
        print(json.dumps([node.getRoleName(), node.name, states, [e.x, e.y, e.width, e.height], labels]))
    except Exception:
        pass
"""

# Appends a JSON line [role, name] to argv[1] for each change of an
# object's name on the bus: how a screen reader hears a live change.
NAME_LISTENER = r"""
import json, sys, pyatspi
def on_event(event):
    try:
        with open(sys.argv[1], "a") as f:
            f.write(json.dumps([event.source.getRoleName(), event.source.name]) + "\n")
    except Exception:
        pass
pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
open(sys.argv[1], "a").close()
pyatspi.Registry.start()
"""


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def colours(shot, area):
    """{(r, g, b): pixels} of an area (x, y, w, h) of a screenshot."""
    x, y, w, h = area
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "sRGB", "-depth",
                          "8", "-format", "%c", "histogram:info:-"], capture_output=True, text=True).stdout
    found = {}
    for count, r, g, b in re.findall(r"(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)", out):
        found[(int(r), int(g), int(b))] = found.get((int(r), int(g), int(b)), 0) + int(count)
    return found


def text_contrast(shot, area):
    """The ground of a text (the commonest colour of the area), and how
    many of its pixels stand out from it by 4.5:1 or more: a text drawn in
    a colour of that contrast has the cores of its strokes so, thin strokes
    antialiased around them."""
    found = colours(shot, area)
    ground = max(found, key=found.get)
    return ground, sum(n for c, n in found.items() if contrast(c, ground) >= 4.5)


class EveryoneOnDesktop(ProgramFixture, unittest.TestCase):
    def new_desktop(self):
        return Desktop()

    def setUp(self):
        super().setUp()
        self.config = tempfile.mkdtemp(prefix="tokotoko-config-")
        os.makedirs(self.SHOTS, exist_ok=True)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.config, ignore_errors=True)

    def use_qt6ct(self, scheme, font=None):
        """The desktop's Qt settings through qt6ct, as a user picks them:
        a colour scheme, and the desktop's font (family, points)."""
        os.makedirs(os.path.join(self.config, "qt6ct"))
        with open(os.path.join(self.config, "qt6ct", "qt6ct.conf"), "w") as f:
            f.write(f"[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/{scheme}.conf\ncustom_palette=true\n"
                    "style=Fusion\n")
            if font:
                f.write(f'[Fonts]\ngeneral="{font[0]},{font[1]},-1,5,400,0,0,0,0,0,0,0,0,0,0,1"\n')
        self.desktop.env = dict(self.desktop.env, QT_QPA_PLATFORMTHEME="qt6ct", XDG_CONFIG_HOME=self.config)

    def tree(self):
        out = subprocess.run(["/usr/bin/python3", "-c", TREE, "tokotoko-bell"], env=self.desktop.env,
                             capture_output=True, text=True, timeout=30).stdout
        return [json.loads(line) for line in out.splitlines()]

    def shot(self, name, area=None):
        path = self.desktop.screenshot(os.path.join(self.SHOTS, name))
        if area:
            x, y, w, h = area
            subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True)
        return path

    def test_a_dark_palette_gives_every_text_a_contrast_of_four_and_a_half(self):
        d = self.desktop
        self.use_qt6ct("darker")
        self.start("@2026-12-15 07:30:00")
        d.wait_for(lambda: "今日は07:45発のバスに乗ろう" in d.accessible_texts(), "the main window drawn")
        time.sleep(0.5)
        x, y, w, h = d.geometry(self.main)
        full = d.screenshot(os.path.join(self.SHOTS, "dark-main-window-full.png"))
        # The form itself is dark: the palette's, not a fixed light grey.
        ground = max(colours(full, (x + 4, y + 50, 12, 40)).items(), key=lambda i: i[1])[0]
        self.assertLess(luminance(ground), 0.1, ground)
        texts = [n for n in self.tree() if n[0] in ("label", "push button", "combo box") and n[3][2] > 0]
        self.assertGreaterEqual(len(texts), 10, texts)
        for role, name, _, (nx, ny, nw, nh), _ in texts:
            # Inside a button's or a list's frame, where its text is.
            inset = 4 if role != "label" else 0
            area = (nx + inset, ny + inset, nw - 2 * inset, nh - 2 * inset)
            ground, standing_out = text_contrast(full, area)
            self.assertGreaterEqual(standing_out, 3, f"{role} {name!r} on {ground}")
        self.shot("dark-main-window.png", (x - 8, y - 28, w + 16, h + 36))

    def test_the_tray_menu_at_a_twenty_point_font_is_whole(self):
        d = self.desktop
        family, points = "Noto Sans CJK JP", 20
        self.use_qt6ct("airy", (family, points))
        self.start("@2026-12-15 07:30:00")
        d.click_control(MAIN, "push button", "隠")
        d.wait_tray_icon()
        time.sleep(1)
        items = d.open_menu(lambda: d.click_tray_icon("right"))
        time.sleep(0.3)
        shot = d.screenshot(os.path.join(self.SHOTS, "tray-menu-20pt-full.png"))
        face = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, text=True).stdout
        for item in items:
            # The ink of the item's text as wide as the whole text set in
            # the desktop's font: an elided text ("Act…(A)") is narrower.
            drawn = subprocess.run(["convert", shot, "-crop", f"{item.w}x{item.h}+{item.x}+{item.y}", "+repage",
                                    "-fuzz", "30%", "-trim", "-format", "%w", "info:"],
                                   capture_output=True, text=True).stdout
            whole = subprocess.run(["convert", "-font", face, "-pointsize", str(points), "-density", "96",
                                    f"label:{item.name}", "-trim", "-format", "%w", "info:"],
                                   capture_output=True, text=True).stdout
            self.assertGreaterEqual(int(drawn), 0.95 * int(whole), item)
        left = min(i.x for i in items)
        self.shot("tray-menu-20pt.png", (left - 40, 0, d.width - left + 40, max(i.y + i.h for i in items) + 8))

    def test_a_message_box_at_a_twenty_point_font_shows_its_whole_text(self):
        d = self.desktop
        family, points = "Noto Sans CJK JP", 20
        self.use_qt6ct("airy", (family, points))
        os.remove(os.path.join(self.dir, "time.dat"))
        self.start("@2026-12-15 07:30:00")
        message = "ﾌｧｲﾙ time.dat は開けません."
        x, y, w, h = d.wait_for(lambda: d.control(MAIN, "label", message), "the error box's message")
        shot = self.shot("message-box-20pt-full.png")
        face = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, text=True).stdout
        # The ink of the message as wide as the whole text set in the
        # desktop's font: a cut or elided text is narrower.
        drawn = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fuzz", "30%", "-trim",
                                "-format", "%w", "info:"], capture_output=True, text=True).stdout
        whole = subprocess.run(["convert", "-font", face, "-pointsize", str(points), "-density", "96",
                                f"label:{message}", "-trim", "-format", "%w", "info:"],
                               capture_output=True, text=True).stdout
        self.assertGreaterEqual(int(drawn), 0.95 * int(whole))
        bx, by, bw, bh = d.geometry(self.main)
        self.shot("message-box-20pt.png", (bx - 8, by - 28, bw + 16, bh + 36))

    def test_the_alert_asks_for_attention_as_it_opens(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:57")
        alert = d.wait_for(lambda: d.window(ALERT), "the alert")

        def flags():
            out = d.run(["xprop", "-id", alert, "-notype", "-f", "WM_HINTS", "32c", "WM_HINTS"])
            m = re.search(r"=\s*(\d+)", out)
            return int(m.group(1)) if m else 0
        d.wait_for(lambda: flags() & URGENCY_HINT, "the urgency hint on the alert")
        # The main window never asks.
        self.assertFalse(int(re.search(r"=\s*(\d+)", d.run(["xprop", "-id", self.main, "-notype", "-f", "WM_HINTS",
                                                           "32c", "WM_HINTS"])).group(1)) & URGENCY_HINT)

    def test_a_screen_reader_hears_labels_the_alert_its_changes_and_hidden_windows(self):
        d = self.desktop
        names = os.path.join(d.runtime, "names.jsonl")
        d.spawn(["/usr/bin/python3", "-c", NAME_LISTENER, names])
        d.wait_for(lambda: os.path.exists(names), "the name listener")
        self.start("@2026-12-15 07:34:50 x5")
        d.wait_for(lambda: "今日は07:45発のバスに乗ろう" in d.accessible_texts(), "the main window drawn")
        combos = [n for n in self.tree() if n[0] == "combo box"]
        self.assertEqual(sorted(c[4] for c in combos), [["お知らせ時間(分)"], ["乗り物"], ["乗車時刻"]], combos)
        # The alert: an alert, named by its message; its countdown a change
        # of that name.
        d.wait_for(lambda: d.window(ALERT), "the alert")
        alert = d.wait_for(lambda: [n for n in self.tree() if n[0] == "alert"], "the alert on the bus")
        self.assertEqual(alert[0][1], "あと10分でバスがでるよ")

        def renamed():
            with open(names) as f:
                return [json.loads(line) for line in f if json.loads(line) == ["alert", "あと9分でバスがでるよ"]]
        d.wait_for(renamed, "the countdown announced on the alert", timeout=40)
        self.shot("alert-on-the-bus.png")
        # Acknowledged: the main window goes to the tray, hidden to a reader.
        d.key_to_modal("Return")
        d.wait_for(lambda: not d.window(MAIN) and not d.window(ALERT), "everything in the tray")

        def main_hidden():
            frames = [n for n in self.tree() if n[1] == MAIN and n[0] in ("window", "frame", "filler")]
            return frames and all("showing" not in n[2] for n in frames)
        d.wait_for(main_hidden, "the hidden main window reported not showing")
        # The tray menu, while it is open, is one of the program's windows.
        d.wait_tray_icon()
        time.sleep(1)
        items = d.open_menu(lambda: d.click_tray_icon("right"))
        in_tree = [n[1] for n in self.tree() if n[0] == "menu item"]
        self.assertEqual(in_tree, [i.name for i in items])
        self.assertEqual(in_tree, ["Active(A)", "About(B)"])
        d.run(["xdotool", "key", "Escape"])
        d.wait_for(lambda: not [n for n in self.tree() if n[0] == "menu item" and "showing" in n[2]],
                   "the menu gone from the program's windows")


class NamedTrayIcon(ProgramFixture, unittest.TestCase):
    def new_desktop(self):
        return Desktop(tray="sni")

    def test_a_panel_is_given_the_installed_icons_name_and_the_picture(self):
        d = self.desktop
        # The icon theme's images as the package installs them.
        data = tempfile.mkdtemp(prefix="tokotoko-data-")
        self.addCleanup(shutil.rmtree, data, ignore_errors=True)
        shutil.copytree(os.path.join(os.path.dirname(self.PROGRAM), "hicolor"), os.path.join(data, "icons", "hicolor"))
        d.env = dict(d.env, XDG_DATA_DIRS=f"{data}:/usr/share")
        self.start("@2026-12-15 07:30:00")
        d.click_control(MAIN, "push button", "隠")
        name, path = d.wait_for(lambda: (items := d.sni_items()) and items[0], "a StatusNotifierItem")

        def item(prop):
            (value,) = d._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                               ("(ss)", ("org.kde.StatusNotifierItem", prop)))
            return value
        self.assertEqual(item("IconName"), "tokotoko-bell")
        self.assertTrue(item("IconPixmap"), "the picture too, for a host without the theme")


def load(program, shots):
    """The cases for the program, screenshots kept in shots."""
    EveryoneOnDesktop.PROGRAM, EveryoneOnDesktop.SHOTS = program, shots
    NamedTrayIcon.PROGRAM, NamedTrayIcon.SHOTS = program, shots
    return unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(EveryoneOnDesktop),
                               unittest.defaultTestLoader.loadTestsFromTestCase(NamedTrayIcon)])
