"""The real program in the system tray, on both kinds of tray host: XEmbed
(trayer) and StatusNotifierItem (the watcher and a gtk panel), and on a
desktop without any. Driven as a person would: the hide button, clicks
and the right button on the icon, the pop-up menu, an alert from the
tray."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from desktop import SNI_PANEL, Desktop

from program_fixture import BUS, MAIN, ProgramFixture


class TrayBase(ProgramFixture):
    """The cases, for a desktop with the tray host TRAY."""
    TRAY = None

    def new_desktop(self):
        return Desktop(tray=self.TRAY)

    # What a person sees
    def on_screen(self):
        return self.desktop.is_viewable(self.main)

    def button(self):
        return self.desktop.has_taskbar_button(self.main)

    def wait_state(self, on_screen, button, icon, what, timeout=20.0, report=True):
        d = self.desktop
        d.wait_for(lambda: self.on_screen() == on_screen and self.button() == button
                   and bool(d.tray_icon()) == icon and (icon or not any(d._icon_state())), what, timeout, report)

    def hide(self):
        # A window just placed or restored by the window manager may still
        # move, or take a first click for its activation: click again while
        # the program is not in the tray yet.
        for attempt in range(3):
            if self.on_screen():
                self.desktop.click_control(MAIN, "push button", "隠")
            try:
                return self.wait_state(False, False, True, "the program in the tray", timeout=8.0,
                                       report=attempt == 2)
            except AssertionError:
                if attempt == 2:
                    raise

    def open_tray_menu(self):
        """The program's own menu, from the right button on the icon."""
        d = self.desktop
        if self.TRAY == "sni":
            return d.open_menu(lambda: d.sni_call("ContextMenu"))
        return d.open_menu(lambda: d.click_tray_icon("right"))

    def left_click(self):
        if self.TRAY == "sni":
            self.desktop.sni_call("Activate")
        else:
            self.desktop.click_tray_icon("left")

    # The cases
    def test_hide_then_a_click_or_the_menu_brings_it_back(self):
        self.start()
        self.wait_state(True, True, False, "the program on screen, no icon")
        self.hide()
        self.left_click()
        self.wait_state(True, True, False, "the program back on screen")
        self.hide()
        items = self.open_tray_menu()
        self.assertEqual([i.name.replace("&", "") for i in items], ["Active(A)", "About(B)"])
        self.assertEqual(len(self.desktop.popups()), 1)  # the program's own menu, and no other
        self.desktop.choose_menu_item(items, "Active(A)")
        self.wait_state(True, True, False, "the program back through the menu")
        self.assertIsNone(self.proc.poll())

    def test_an_alert_from_the_tray_shows_the_main_window_behind_it(self):
        d = self.desktop
        self.start("@2026-12-15 07:34:40")
        self.hide()
        alert = d.wait_for(lambda: d.window("時間だよ"), "the alert", timeout=30)
        d.wait_for(lambda: self.on_screen() and not self.button() and d.tray_icon(),
                   "the main window behind the alert, the icon in the tray")
        self.assertFalse(d.has_taskbar_button(alert))
        if self.TRAY == "sni":
            # The icon answers while the alert is modal: its activation
            # brings the taskbar button back and takes the icon away; the
            # alert stays. (On XEmbed the full-screen alert covers the
            # panel: no pointer can reach the icon.)
            self.left_click()
            d.wait_for(lambda: self.button() and not d.tray_icon(), "the button back during the alert")
            self.assertTrue(d.window("時間だよ"))
        d.key_to_modal("Return")
        d.wait_for(lambda: not d.window("時間だよ"), "the alert to close")
        self.wait_state(False, False, True, "the program in the tray after the acknowledgement")

    def test_about_from_the_menu_keeps_the_program_in_the_tray(self):
        d = self.desktop
        self.start()
        self.hide()
        d.choose_menu_item(self.open_tray_menu(), "About(B)")
        box = d.wait_for(lambda: d.window("あばうと"), "the about box")
        x, y, w, h = d.geometry(box)
        self.assertEqual((w, h), (220, 171))
        self.assertLessEqual(abs(x + w // 2 - d.width // 2), 2)
        self.assertLessEqual(abs(y + h // 2 - d.height // 2), 20)
        texts = d.wait_for(lambda: (t := d.accessible_texts()) and "もろぺ95" in t and t, "the box's texts")
        for text in ("とことこべる", "for", "V0.10α"):
            self.assertIn(text, texts)
        self.assertEqual(d.run(["xdotool", "getwindowfocus"]).strip(), box)
        if self.SHOTS and self.TRAY == "xembed":
            shot = d.screenshot(os.path.join(self.SHOTS, "about-full.png"))
            subprocess.run(["convert", shot, "-crop", f"{w + 20}x{h + 44}+{x - 10}+{y - 34}",
                            os.path.join(self.SHOTS, "about.png")])
        d.key_to_modal("Return")
        d.wait_for(lambda: not d.window("あばうと"), "the box to close")
        self.wait_state(False, False, True, "the program still in the tray")


    def test_a_tray_host_that_dies_leaves_the_taskbar_button_until_it_returns(self):
        d = self.desktop
        self.start()
        self.hide()
        for n in range(2):
            d.stop_tray()
            self.wait_state(False, True, False, f"the taskbar button as the way back ({n})")
            d.start_tray()
            self.wait_state(False, False, True, f"the icon back in the tray ({n})")
        # The icon that came back brings the window back.
        self.left_click()
        self.wait_state(True, True, False, "the program back on screen")
        self.assertIsNone(self.proc.poll())

    def test_a_tray_host_of_the_other_kind_that_comes_later_is_not_used(self):
        # The kind of tray is the one there when the icon first appeared.
        # After its host dies, a host of the other kind gets no icon, and the
        # taskbar button stays the way back.
        d = self.desktop
        self.start()
        self.hide()
        d.stop_tray()
        self.wait_state(False, True, False, "the taskbar button as the way back")
        d.start_tray({"xembed": "sni", "sni": "xembed"}[self.TRAY])
        # A host of the same kind gets the icon back within a second.
        time.sleep(3)
        self.wait_state(False, True, False, "the taskbar button kept beside the other kind of host", timeout=1)
        # The button's click, as a taskbar asks the window manager for it.
        d.run(["xdotool", "windowactivate", self.main])
        self.wait_state(True, True, False, "the program back on screen by its button")
        self.assertIsNone(self.proc.poll())


class TrayOnXEmbed(TrayBase, unittest.TestCase):
    TRAY = "xembed"


class TrayOnStatusNotifierItem(TrayBase, unittest.TestCase):
    TRAY = "sni"

    def about_box_then_back(self, choose_about):
        """choose_about() opens the about box from the tray; the box is the
        program's, the program stays in the tray around it."""
        d = self.desktop
        choose_about()
        box = d.wait_for(lambda: d.window("あばうと"), "the about box")
        self.assertEqual(d.geometry(box)[2:], (220, 171))
        d.wait_for(lambda: d.run(["xdotool", "getwindowfocus"]).strip() == box, "the box to have the keyboard")
        d.key_to_modal()
        d.wait_for(lambda: not d.window("あばうと"), "the box to close")
        self.wait_state(False, False, True, "the program still in the tray")

    def test_the_exported_menu_reads_and_chooses_as_the_programs_own(self):
        d = self.desktop
        self.start()
        self.hide()
        self.assertEqual([item[1:] for item in d.sni_menu()], [("Active(_A)", True), ("About(_B)", True)])
        self.about_box_then_back(lambda: d.sni_menu_click("About(&B)"))
        d.sni_menu_click("Active(&A)")
        self.wait_state(True, True, False, "the program back through the exported menu")
        self.assertIsNone(self.proc.poll())

    def test_the_item_leaves_a_click_to_the_host_as_activation(self):
        """The item says it is not only a menu (ItemIsMenu false) and
        exports its menu: a host that heeds the property (Plasma) activates
        it on a click, and one that decides alone (GNOME's AppIndicator
        extension: a click opens the menu, a double-click activates) still
        has both ways back."""
        d = self.desktop
        self.start()
        self.hide()
        name, path = d.wait_for(lambda: (items := d.sni_items()) and items[0], "a StatusNotifierItem")
        get = lambda prop: d._gdbus(name, path, "org.freedesktop.DBus.Properties.Get",
                                    "org.kde.StatusNotifierItem", prop)
        self.assertEqual(get("ItemIsMenu"), "(<false>,)")
        self.assertRegex(get("Menu") or "", r"objectpath '/\S+'")
        self.left_click()
        self.wait_state(True, True, False, "the program back on a click")

    def test_the_panel_draws_the_programs_menu(self):
        d = self.desktop
        self.start()
        self.hide()
        items = d.open_menu(lambda: d.click_tray_icon("right"), app=SNI_PANEL)
        items = [i._replace(name=i.name.replace("_", "")) for i in items]
        self.assertEqual([i.name for i in items], ["Active(A)", "About(B)"])
        if self.SHOTS:
            d.screenshot(os.path.join(self.SHOTS, "sni-panel-menu.png"))
        self.about_box_then_back(lambda: d.choose_menu_item(items, "About(B)"))


class NoTrayHost(unittest.TestCase):
    PROGRAM = None

    def test_hiding_only_minimises_and_keeps_the_taskbar_button(self):
        with Desktop(tray=None) as d:
            work = tempfile.mkdtemp(prefix="tokotoko-tray-")
            try:
                with open(os.path.join(work, "time.dat"), "wb") as f:
                    f.write(b"07:45\r\n")
                with open(os.path.join(work, "trans.dat"), "wb") as f:
                    f.write(BUS + b"\r\n")
                proc = d.spawn([self.PROGRAM], cwd=work)
                main = d.wait_for(lambda: d.window(MAIN), "the main window")
                d.wait_for(lambda: d.run(["xdotool", "getwindowfocus"]).strip() == main, "the window active")
                d.click_control(MAIN, "push button", "隠")
                d.wait_for(lambda: not d.is_viewable(main), "the window minimised")
                self.assertTrue(d.has_taskbar_button(main))
                self.assertIn("_NET_WM_STATE_HIDDEN", d.window_states(main))
                self.assertIsNone(proc.poll())
            finally:
                shutil.rmtree(work, ignore_errors=True)


def load(program, shots):
    """The tray cases for the program, screenshots kept in shots."""
    for case in (TrayBase, NoTrayHost):
        case.PROGRAM = program
    TrayBase.SHOTS = shots
    loader = unittest.defaultTestLoader
    return unittest.TestSuite(loader.loadTestsFromTestCase(c)
                              for c in (TrayOnXEmbed, TrayOnStatusNotifierItem, NoTrayHost))
