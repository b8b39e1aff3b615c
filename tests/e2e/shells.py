"""The desktops people run, brought up headless for end-to-end tests from
Debian's own packages: KDE Plasma on Wayland (kwin_wayland --virtual,
plasmashell and its tray) and on X11 (kwin_x11 on Xvfb), GNOME Shell on
Wayland (--headless --virtual-monitor, the AppIndicator extension), XFCE
(xfwm4 and xfce4-panel on Xvfb), LXQt (openbox and lxqt-panel on Xvfb)
and sway with waybar (wlroots' headless backend).

Each shell is one object with the same face, so that one set of cases
runs on all of them:
- windows(): what the window manager holds, topmost first, as Win
  tuples: title, app id or class, frame on the screen, whether it is the
  active one, wants attention, is kept above, full screen, minimised,
  left off the taskbar. Read from the window manager itself: the EWMH
  properties on X11, a KWin script on KDE, Mutter's own objects (through
  a small extension of ours that lets us evaluate) on GNOME, sway's
  tree on sway.
- click(x, y, button) and key(name): real input where the shell offers
  it: xdotool (XTEST) on X11, KWin's fake-input protocol, Mutter's
  RemoteDesktop interface, wlroots' virtual pointer and keyboard on
  sway. INPUT names it.
- press(title, role, name): a control of the program found on the
  accessibility bus by its role and name and clicked with that input, at
  its place on the screen.
- tray_icon(): where the panel draws the program's icon, found by its
  picture (the walker is lime, a colour no panel here draws) in the
  panel's strip; None when it is not drawn.
- stop_panel() / start_panel(): the tray host going and coming back, as
  when a panel crashes or restarts.
A shell that does not come up raises at __enter__, naming what did not
come: a run on a machine without a shell fails, and never skips."""

import collections
import contextlib
import json
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time

from desktop import Desktop
from wayland_input import FakeInput, VirtualInput

# A window as the window manager holds it.
Win = collections.namedtuple("Win", "title app x y w h active attention above fullscreen minimized skip_taskbar")

WIDTH, HEIGHT = 1280, 800
KWIN_SOCKET = "tokotoko-kde"
GNOME_SOCKET = "tokotoko-gnome"
NOBODY = 65534
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
EVAL_EXTENSION = "tokotoko-tests@tokotoko-bell"

class Shell(Desktop):
    NAME = ""
    INPUT = ""
    WAYLAND = False
    # Where the panel shows tray icons: (x, y, w, h) of the strip searched
    # for the program's icon.
    TRAY_AREA = (0, 0, WIDTH, HEIGHT)
    # Whether the panel opens the icon's menu on a left click, whatever
    # the icon asks (GNOME's AppIndicator extension).
    CLICK_OPENS_MENU = False
    # Whether the compositor gives the keyboard to a window of the program
    # that asks for it once it is on the screen; sway only marks it as
    # wanting attention (its focus_on_window_activation is "urgent").
    ACTIVATION_FOCUSES = True

    def __init__(self):
        super().__init__(WIDTH, HEIGHT, tray=None)
        self.panel_procs = []

    def _start(self):
        self.runtime = tempfile.mkdtemp(prefix=f"tokotoko-{self.NAME}-")
        os.chmod(self.runtime, 0o700)
        home = os.path.join(self.runtime, "home")
        os.makedirs(os.path.join(home, ".config"))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                     "DESKTOP_SESSION", "GNOME_SETUP_DISPLAY", "SESSION_MANAGER"):
            self.env.pop(name, None)
        self._start_shell()
        self.wait_for(self.host_registered, f"{self.NAME}'s tray host", timeout=60)
        self.wait_for(lambda: self.panel_drawn(), f"{self.NAME}'s panel on the screen", timeout=60)
        return self

    def _start_shell(self):
        raise NotImplementedError

    def panel_drawn(self):
        return True

    def shell_spawn(self, argv, name, env=None):
        """Starts a process of the shell itself, its output kept in the
        runtime folder; without the program's accessibility switch."""
        env = dict(env or self.env)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        # No input: kded5's configuration updates read theirs from it, and
        # wait for ever on one that stays open.
        return self.spawn(argv, env=env, stdin=subprocess.DEVNULL, stdout=self.log(name), stderr=subprocess.STDOUT)

    def log(self, name):
        """A file in the runtime folder for a process's output."""
        return open(os.path.join(self.runtime, name + ".log"), "ab")

    def wake_window_manager(self):
        """Only openbox needs waking (see Desktop)."""

    # The panel

    def start_panel(self):
        raise NotImplementedError

    def panel_running(self):
        return bool(self.panel_procs) and all(p.poll() is None for p in self.panel_procs)

    def stop_panel(self):
        for p in reversed(self.panel_procs):
            self._end(p)
        self.panel_procs = []

    # What is on the screen

    def window(self, title):
        """The shown (mapped, not minimised) window with this title, or None."""
        return next((w for w in self.windows() if w.title == title and not w.minimized), None)

    def active(self):
        """The title of the active window (the one with the keyboard), or None."""
        return next((w.title for w in self.windows() if w.active), None)

    def tray_icon(self):
        """(x, y, w, h) of the program's icon where the panel draws it, or
        None: the box of the lime pixels of the walker in the tray's strip."""
        x0, y0, w, h = self.TRAY_AREA
        shot = self.screenshot(os.path.join(self.runtime, "tray.png"))
        raw = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x0}+{y0}", "+repage", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        found = [(i % w, i // w) for i in range(len(raw) // 3)
                 if raw[3 * i + 1] > 200 and raw[3 * i] < 90 and raw[3 * i + 2] < 90]
        if len(found) < 12:
            return None
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return (x0 + min(xs), y0 + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def click_tray_icon(self, button="left", double=False):
        x, y, w, h = self.wait_for(self.tray_icon, "the tray icon")
        time.sleep(max(0.0, self.last_click + 0.6 - time.time()))
        self.click(x + w // 2, y + h // 2, button, double)
        self.last_click = time.time()

    # Input

    def click(self, x, y, button="left", double=False):
        raise NotImplementedError

    def key(self, name):
        raise NotImplementedError

    def control_on_screen(self, title, role, name):
        """Where a control is on the screen: (x, y, w, h)."""
        return self.wait_for(lambda: self.control(title, role, name), f"the {role} {name!r} of {title!r}")

    def press(self, title, role, name):
        """Clicks the middle of a control of the program, found by role and name."""
        x, y, w, h = self.control_on_screen(title, role, name)
        self.click(x + w // 2, y + h // 2)

    def menu_item(self, label):
        """Chooses an item of the menu the panel shows, by keys: Down to it
        (the items in the program's order), then Return."""
        index = ["Active(A)", "About(B)"].index(label)
        for _ in range(index + 1):
            self.key("Down")
            time.sleep(0.15)
        self.key("Return")

    OTHER = None  # argv and title of a plain window of another program

    def other_window(self, front=True):
        """Opens a plain window of another program, which the window
        manager may give the keyboard; `front`: in front, with the keyboard
        (a click on it when the window manager did not give it one). The
        process."""
        argv, title = self.OTHER
        p = self.shell_spawn(argv, "other")
        shown = self.wait_for(lambda: self.window(title), "another program's window")
        if not front:
            return p
        try:
            self.wait_for(lambda: self.active() == title, "another program's window in front", timeout=5,
                          report=False)
        except AssertionError:
            # Only where nothing stands over it: a click meant for it must
            # not land on another window.
            if next(w.title for w in self.windows() if not w.minimized) != title:
                raise
            self.click(shown.x + shown.w // 2, shown.y + shown.h // 2)
            self.wait_for(lambda: self.active() == title, "another program's window in front after a click")
        return p


class X11Shell(Shell):
    """A shell on Xvfb, driven with xdotool (XTEST: the X server's own
    input); its state from the window manager's EWMH properties."""
    INPUT = "xdotool"

    def _start_shell(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        self.procs.append(xvfb)
        self.env["DISPLAY"] = self.display
        self.env.update(self.SESSION_ENV)
        self._start_session_bus()
        self._start_desktop()

    SESSION_ENV = {}

    @contextlib.contextmanager
    def startup_messages(self):
        """The freedesktop startup-notification messages sent to the root
        window while the block runs, each as its text ("remove: ID=..."),
        as a launcher's feedback reads them: pieces of 20 bytes in client
        messages (_NET_STARTUP_INFO_BEGIN, then _NET_STARTUP_INFO), joined
        per sending window up to the closing NUL."""
        from Xlib import X, display
        dpy = display.Display(self.display)
        root = dpy.screen().root
        root.change_attributes(event_mask=X.PropertyChangeMask)
        begin, more = (dpy.intern_atom(name) for name in ("_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"))
        dpy.sync()
        texts, parts = [], {}

        def read():
            while dpy.pending_events():
                event = dpy.next_event()
                if event.type != X.ClientMessage or event.client_type not in (begin, more):
                    continue
                if event.client_type == begin:
                    parts[event.window.id] = b""
                piece = bytes(event.data[1])
                parts[event.window.id] = parts.get(event.window.id, b"") + piece.split(b"\0", 1)[0]
                if b"\0" in piece:
                    texts.append(parts.pop(event.window.id).decode())
            return texts
        try:
            yield read
        finally:
            dpy.close()

    def server_time(self):
        """The X server's time now, as a launcher stamps a start with it:
        the time of a property change of a window of our own."""
        from Xlib import X, Xatom, display
        dpy = display.Display(self.display)
        try:
            window = dpy.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                     event_mask=X.PropertyChangeMask)
            window.change_property(Xatom.WM_NAME, Xatom.STRING, 8, b"time")
            while (event := dpy.next_event()).type != X.PropertyNotify:
                pass
            return event.time
        finally:
            dpy.close()

    def windows(self):
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"])
        stacking, active = [], None
        for line in out.splitlines():
            ids = [int(w, 16) for w in line.split("#")[-1].replace(",", " ").split() if w.startswith("0x")]
            if line.startswith("_NET_CLIENT_LIST_STACKING"):
                stacking = ids
            elif line.startswith("_NET_ACTIVE_WINDOW") and ids:
                active = ids[0]
        found = []
        for wid in reversed(stacking):
            props = self.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_NAME", "WM_NAME", "WM_CLASS",
                              "_NET_WM_STATE"])
            names = [line.split(' = "', 1)[1][:-1] for line in props.splitlines()
                     if line.startswith(("_NET_WM_NAME = \"", "WM_NAME = \""))]
            title = names[0] if names else ""
            app = props.split("WM_CLASS = ", 1)[1].split("\n", 1)[0].split('"')[-2] if "WM_CLASS = " in props else ""
            states = props.split("_NET_WM_STATE", 1)[1] if "_NET_WM_STATE =" in props else ""
            try:
                x, y, w, h = self.geometry(hex(wid))
            except KeyError:
                continue
            hidden = "HIDDEN" in states or not self.is_viewable(hex(wid))
            found.append(Win(title, app, x, y, w, h, wid == active, "DEMANDS_ATTENTION" in states, "ABOVE" in states,
                             "FULLSCREEN" in states, hidden, "SKIP_TASKBAR" in states))
        return found

    def keyboard_window(self):
        """The title of the window that has the X keyboard focus."""
        wid = self.run(["xdotool", "getwindowfocus"]).strip()
        return self.run(["xdotool", "getwindowname", wid]).strip() if wid else None

    def screenshot(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)
        return path

    def click(self, x, y, button="left", double=False):
        number = {"left": "1", "middle": "2", "right": "3"}[button]
        repeat = ["--repeat", "2", "--delay", "80"] if double else []
        self.run(["xdotool", "mousemove", str(x), str(y), "click", *repeat, number])

    def key(self, name):
        self.run(["xdotool", "key", name])

    OTHER = (["xmessage", "-name", "other", "-title", "other", "-geometry", "400x200+300+250", "another program"],
             "other")


class Xfce(X11Shell):
    NAME = "xfce"
    SESSION_ENV = {"XDG_CURRENT_DESKTOP": "XFCE"}
    TRAY_AREA = (WIDTH // 2, 0, WIDTH // 2, 40)

    def _start_desktop(self):
        conf = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(conf)
        shutil.copy("/etc/xdg/xfce4/panel/default.xml", os.path.join(conf, "xfce4-panel.xml"))
        self.shell_spawn(["xfsettingsd", "--no-daemon"], "xfsettingsd")
        self.shell_spawn(["xfwm4", "--replace"], "xfwm4")
        self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]), "xfwm4",
                      timeout=30)
        self.start_panel()

    def start_panel(self):
        self.panel_procs = [self.shell_spawn(["xfce4-panel"], "panel")]
        self.wait_for(self.host_registered, "xfce4-panel's tray host", timeout=30)

    def stop_panel(self):
        # Its --quit now and then waits for ever for the panel's answer;
        # the panel is ended anyway then.
        with contextlib.suppress(subprocess.TimeoutExpired):
            subprocess.run(["xfce4-panel", "--quit"], env=self.env, capture_output=True, timeout=10)
        super().stop_panel()


class Lxqt(X11Shell):
    NAME = "lxqt"
    SESSION_ENV = {"XDG_CURRENT_DESKTOP": "LXQt"}
    TRAY_AREA = (WIDTH // 2, HEIGHT - 40, WIDTH // 2, 40)

    def _start_desktop(self):
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt"))
        shutil.copy("/usr/share/lxqt/panel.conf", os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt"))
        self.shell_spawn(["openbox", "--sm-disable"], "openbox")
        self.wait_for(lambda: "_NET_CLIENT_LIST(WINDOW)" in self.run(["xprop", "-root", "_NET_CLIENT_LIST"]),
                      "openbox", timeout=30)
        self.start_panel()

    def start_panel(self):
        self.panel_procs = [self.shell_spawn(["lxqt-panel"], "panel")]
        self.wait_for(self.host_registered, "lxqt-panel's tray host", timeout=30)

    def wake_window_manager(self):
        self.run(["xprop", "-root", "-f", "_TOKOTOKO_WAKE", "8s", "-set", "_TOKOTOKO_WAKE", "1"])


# Prints what KWin holds of each window, as one line of JSON on KWin's
# standard error (the scripting log), after MARK.
KWIN_STATE = r"""
var out = [];
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++) {
    var c = clients[i];
    var g = c.bufferGeometry || c.frameGeometry;
    out.push({title: c.caption, app: c.desktopFileName, x: g.x, y: g.y, w: g.width, h: g.height,
              active: c.active, attention: c.demandsAttention, above: c.keepAbove, fullscreen: c.fullScreen,
              minimized: c.minimized, skip: c.skipTaskbar, stacking: c.stackingOrder,
              transient: c.transient, transientFor: c.transient && c.transientFor ? c.transientFor.caption : "",
              normal: c.normalWindow || c.dialog});
}
print("MARK " + JSON.stringify(out));
"""


class Plasma:
    """What KDE Plasma runs beside its window manager, on X11 and on
    Wayland alike: kactivitymanagerd, kded5 with the tray's watcher, and
    plasmashell with its panel and tray, whose windows carry PANEL_APP."""
    TRAY_AREA = (WIDTH // 2, HEIGHT - 44, WIDTH // 2, 44)
    PANEL_APP = ""

    def _start_plasma(self):
        # kactivitymanagerd first: one of the configuration updates kded5
        # runs at its start waits for it.
        self.shell_spawn(["/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"], "kactivitymanagerd")
        self.wait_for(lambda: self._gdbus("org.kde.ActivityManager", "/ActivityManager",
                                          "org.freedesktop.DBus.Peer.Ping") is not None, "kactivitymanagerd")
        self.shell_spawn(["kded5"], "kded5")
        self.wait_for(lambda: self._gdbus("org.kde.kded5", "/kded", "org.kde.kded5.loadedModules"), "kded5")
        # Outside a Plasma session kded5 loads the watcher only when asked.
        self._gdbus("org.kde.kded5", "/kded", "org.kde.kded5.loadModule", "statusnotifierwatcher")
        self.start_panel()

    def start_panel(self):
        self.panel_procs = [self.shell_spawn(["plasmashell", "--no-respawn"], "plasmashell")]
        self.wait_for(self.panel_drawn, "plasmashell's panel", timeout=60)

    def panel_drawn(self):
        return any(w.app == self.PANEL_APP and w.h < 100 for w in self.windows())


class KdeX11(Plasma, X11Shell):
    """KDE Plasma on X11: kwin_x11 on Xvfb, with Plasma's own (see
    Plasma); driven and read as any X11 shell."""
    NAME = "kde-x11"
    SESSION_ENV = {"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "x11", "QT_QPA_PLATFORM": "xcb"}
    PANEL_APP = "plasmashell"

    def tray_icon(self):
        # The tray there fades a new icon in: it is read once it stays.
        first = super().tray_icon()
        time.sleep(0.15)
        return first if first and first == super().tray_icon() else None

    def _start_desktop(self):
        self.shell_spawn(["kwin_x11", "--replace"], "kwin")
        self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]), "kwin_x11",
                      timeout=30)
        self._start_plasma()


class Kde(Plasma, Shell):
    """KDE Plasma on Wayland: kwin_wayland on its virtual backend, kded5
    with the tray's watcher, plasmashell with its panel and tray. Input
    through KWin's fake-input protocol; the window state from a KWin
    script; screenshots with spectacle."""
    NAME = "kde"
    INPUT = "KWin fake-input"
    WAYLAND = True
    PANEL_APP = "org.kde.plasmashell"

    def _start_shell(self):
        # kwin_wayland carries a file capability a container may not grant;
        # a plain copy runs. Its platform plugin is chosen by its file name.
        folder = os.path.join(self.runtime, "bin")
        os.makedirs(folder)
        kwin = os.path.join(folder, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", kwin)
        os.chmod(kwin, stat.S_IRWXU)
        self._start_session_bus()
        self.env.update(XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland")
        self.kwin_log = os.path.join(self.runtime, "kwin.log")
        self.scripts = 0
        self.spawn([kwin, "--virtual", "--width", str(WIDTH), "--height", str(HEIGHT), "--socket", KWIN_SOCKET,
                    "--no-lockscreen", "--no-global-shortcuts"],
                   env=dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1",
                            QT_LOGGING_RULES="kwin_scripting.debug=true"),
                   stdout=open(self.kwin_log, "ab"), stderr=subprocess.STDOUT)
        self.wait_for(lambda: os.path.exists(os.path.join(self.runtime, KWIN_SOCKET))
                      and self._gdbus("org.kde.KWin", "/Scripting", "org.freedesktop.DBus.Peer.Ping") is not None,
                      "kwin_wayland", timeout=30)
        self.env.update(WAYLAND_DISPLAY=KWIN_SOCKET, QT_QPA_PLATFORM="wayland")
        self.input = FakeInput(self.runtime, KWIN_SOCKET)
        self._start_plasma()

    def __exit__(self, *exc):
        if getattr(self, "input", None):
            self.input.close()
        super().__exit__(*exc)

    def kwin_script(self, source):
        """Runs a KWin script and returns what it printed after MARK."""
        self.scripts += 1
        mark = f"TOKOTOKO{self.scripts}"
        path = os.path.join(self.runtime, f"script{self.scripts}.js")
        with open(path, "w") as f:
            f.write(source.replace("MARK", mark))
        name = f"tokotoko{self.scripts}"
        self._gdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", path, name)
        self._gdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
        try:
            def printed():
                with open(self.kwin_log, errors="replace") as f:
                    # A whole line only: KWin may be writing it still.
                    return next((line.split(mark + " ", 1)[1] for line in f
                                 if mark + " " in line and line.endswith("\n")), None)
            try:
                return self.wait_for(printed, "the KWin script's output", timeout=10, report=False)
            except AssertionError:
                with open(self.kwin_log, errors="replace") as f:
                    raise AssertionError("no output from the KWin script; KWin said:\n" + f.read()[-3000:])
        finally:
            self._gdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", name)

    def kwin_windows(self):
        """Every window KWin holds, as the script reads it, topmost first."""
        return sorted(json.loads(self.kwin_script(KWIN_STATE)), key=lambda c: -c["stacking"])

    def windows(self):
        return [Win(c["title"], c["app"], c["x"], c["y"], c["w"], c["h"], c["active"], c["attention"], c["above"],
                    c["fullscreen"], c["minimized"], c["skip"]) for c in self.kwin_windows()]

    def screenshot(self, path):
        subprocess.run(["spectacle", "-b", "-n", "-f", "-o", path], env=self.env, check=True, timeout=30,
                       capture_output=True)
        return path

    def click(self, x, y, button="left", double=False):
        self.input.move(x, y)
        time.sleep(0.05)
        for _ in range(2 if double else 1):
            self.input.button(button, True)
            self.input.button(button, False)
            time.sleep(0.08)

    def key(self, name):
        self.input.key(name, True)
        self.input.key(name, False)

    def press(self, title, role, name):
        # Wayland gives the toolkit no place on the screen: the control's
        # place in its window, plus the window's client area from KWin.
        found = self.wait_for(lambda: self.control_extents(title, role, name), f"the {role} {name!r} of {title!r}")
        window = self.wait_for(lambda: self.window(title), f"the window {title!r}")
        x, y, w, h = found["window"]
        self.click(window.x + x + w // 2, window.y + y + h // 2)

    # Not weston-simple-shm: covered, it is given back no buffer and ends.
    OTHER = (["weston-flower"], "Flower")


# A GNOME Shell extension of the tests' own: it lets the shell evaluate
# what org.gnome.Shell.Eval is given (GNOME's own tests and tools run it
# so), which is how the cases read Mutter's windows.
EVAL_EXTENSION_JS = """
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
"""

# Mutter's windows, topmost first, as JSON.
GNOME_STATE = """
JSON.stringify(global.get_window_actors().map(a => a.meta_window).reverse().map(w => {
    const r = w.get_frame_rect();
    return {title: w.get_title() || '', app: w.get_gtk_application_id() || w.get_wm_class() || '',
            x: r.x, y: r.y, w: r.width, h: r.height, active: w.has_focus(),
            attention: w.demands_attention || w.urgent, above: w.is_above(), fullscreen: w.is_fullscreen(),
            minimized: w.minimized, skip: w.skip_taskbar};
}))
"""


class Gnome(Shell):
    """GNOME Shell 43 on Wayland, headless with a virtual monitor, the
    AppIndicator extension as its tray. Input through Mutter's
    RemoteDesktop interface (one session kept open); the program's
    buttons pressed through the accessibility bus (Qt draws its own
    frame there, whose size the shell does not tell); the window state
    from Mutter's objects."""
    NAME = "gnome"
    INPUT = "Mutter RemoteDesktop"
    WAYLAND = True
    TRAY_AREA = (WIDTH // 2, 0, WIDTH // 2, 32)
    CLICK_OPENS_MENU = True

    def _start_shell(self):
        self._start_session_bus()
        self.env.update(XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland")
        # The shell wants a system bus; one of its own serves.
        system = os.path.join(self.runtime, "system_bus")
        self.shell_spawn(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                          f"--address=unix:path={system}"], "system-bus")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={system}"
        self.wait_for(lambda: os.path.exists(system), "the system bus")
        extension = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions", EVAL_EXTENSION)
        os.makedirs(extension)
        with open(os.path.join(extension, "metadata.json"), "w") as f:
            json.dump({"uuid": EVAL_EXTENSION, "name": "tokotoko-bell tests", "description": "Eval for tests",
                       "shell-version": ["43"]}, f)
        with open(os.path.join(extension, "extension.js"), "w") as f:
            f.write(EVAL_EXTENSION_JS)
        for schema, key, value in (("org.gnome.shell", "enabled-extensions", f"['{APPINDICATOR}', '{EVAL_EXTENSION}']"),
                                   ("org.gnome.shell", "disable-user-extensions", "false"),
                                   ("org.gnome.desktop.interface", "enable-hot-corners", "false"),
                                   ("org.gnome.shell", "welcome-dialog-last-shown-version", "'999'")):
            subprocess.run(["gsettings", "set", schema, key, value], env=self.env, check=True)
        self.shell_spawn(["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                          f"{WIDTH}x{HEIGHT}", "--wayland-display", GNOME_SOCKET, "--sm-disable"], "gnome-shell")
        self.wait_for(lambda: self.eval("1") == "1", "gnome-shell and its Eval", timeout=60)
        self.env.update(WAYLAND_DISPLAY=GNOME_SOCKET)
        # It starts in the overview, once its start-up animation is over.
        self.wait_for(lambda: self.eval("Main.layoutManager._startingUp") == "false", "gnome-shell's start-up")
        self.eval("Main.overview.hide()")
        self.wait_for(lambda: self.eval("Main.overview.visible") == "false", "the overview to close")
        session = self._call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                             "org.gnome.Mutter.RemoteDesktop", "CreateSession", reply="(o)")[0]
        self.remote = session
        self._remote("Start")
        # The seat has a keyboard only once the session's first key is
        # pressed, and that key reaches no window: one pressed now, so that
        # a case's first Enter is not lost.
        self.key("Escape")
        time.sleep(0.5)

    def _remote(self, method, args=None):
        self._call("org.gnome.Mutter.RemoteDesktop", self.remote, "org.gnome.Mutter.RemoteDesktop.Session",
                   method, args)

    def eval(self, script):
        """What the shell's JavaScript makes of script, as a string; None
        when it fails."""
        try:
            ok, out = self._call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                                 ("(s)", (script,)), "(bs)")
        except Exception:
            return None
        return out if ok else None

    def launch_from_dash(self, entry):
        """Starts the installed desktop entry named `entry` as a click on
        the dash's "New Window" does: the shell's own launch (Shell.App),
        stamped with the time of the click (here: now), which gives the
        start the id of a launch sequence where the entry asks for launch
        feedback."""
        app = f"imports.gi.Shell.AppSystem.get_default().lookup_app('{entry}')"
        self.wait_for(lambda: self.eval(f"!!{app}") == "true", f"the shell to know {entry}")
        self.eval(f"{app}.launch(global.display.get_current_time_roundtrip(), -1, "
                  "imports.gi.Shell.AppLaunchGpu.APP_PREF)")

    def launch_feedback(self):
        """The ids of the launch sequences Mutter still shows feedback for
        (not completed: a completed one stays listed a while); None when
        the shell does not say."""
        out = self.eval("JSON.stringify(imports.gi.Shell.WindowTracker.get_default().get_startup_sequences()"
                        ".filter(s => !s.get_completed()).map(s => s.get_id()))")
        return json.loads(json.loads(out)) if out else None

    # The tray is the AppIndicator extension: it goes when it is disabled.
    panel_up = True

    def panel_running(self):
        return self.panel_up

    def start_panel(self):
        subprocess.run(["gnome-extensions", "enable", APPINDICATOR], env=self.env, capture_output=True)
        self.wait_for(self.host_registered, "the AppIndicator extension's host", timeout=30)
        self.panel_up = True

    def stop_panel(self):
        self.panel_up = False
        subprocess.run(["gnome-extensions", "disable", APPINDICATOR], env=self.env, capture_output=True)
        self.wait_for(lambda: not self.host_registered(), "the AppIndicator extension to go", timeout=30)

    def sni_items(self):
        """The extension's watcher names an item "NAME@PATH"."""
        return [(name.rstrip("@"), path) for name, path in super().sni_items()]

    def screenshot(self, path):
        # Without the alpha channel gnome-screenshot adds, as on the others.
        subprocess.run(["gnome-screenshot", "-f", path], env=self.env, check=True, timeout=30, capture_output=True)
        subprocess.run(["convert", path, "-alpha", "off", path], check=True)
        return path

    def windows(self):
        # Eval gives back the value as JSON: here a string of JSON.
        out = json.loads(self.eval(GNOME_STATE) or '"[]"')
        return [Win(c["title"], c["app"], c["x"], c["y"], c["w"], c["h"], c["active"], c["attention"], c["above"],
                    c["fullscreen"], c["minimized"], c["skip"]) for c in json.loads(out)]

    def notified(self, text):
        """Whether a notification the shell shows says text."""
        return self.eval(f"Main.messageTray.getSources().some(s => s.notifications.some(n => "
                         f"n.bannerBodyText == {json.dumps(text)}))") == "true"

    def move_window(self, title, x, y):
        """Moves the window with this title, as a drag of its title bar does."""
        self.eval(f"global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() == {json.dumps(title)})"
                  f".move_frame(true, {x}, {y})")
        self.wait_for(lambda: (w := self.window(title)) and (w.x, w.y) == (x, y), f"{title!r} moved")

    def click(self, x, y, button="left", double=False):
        # Relative motion, corrected until the pointer is there: absolute
        # motion needs a screen-cast stream.
        for _ in range(10):
            px, py = json.loads(json.loads(self.eval("JSON.stringify(global.get_pointer().slice(0, 2))")))
            if (px, py) == (x, y):
                break
            self._remote("NotifyPointerMotionRelative", ("(dd)", (float(x - px), float(y - py))))
            time.sleep(0.05)
        code = {"left": 0x110, "right": 0x111, "middle": 0x112}[button]
        for _ in range(2 if double else 1):
            self._remote("NotifyPointerButton", ("(ib)", (code, True)))
            self._remote("NotifyPointerButton", ("(ib)", (code, False)))
            time.sleep(0.08)

    def key(self, name):
        from wayland_input import KEYS
        self._remote("NotifyKeyboardKeycode", ("(ub)", (KEYS[name], True)))
        self._remote("NotifyKeyboardKeycode", ("(ub)", (KEYS[name], False)))

    def press(self, title, role, name):
        """Presses the control through its accessible action."""
        from wayland_desktop import PRESS
        assert role == "push button"

        def pressed():
            out = subprocess.run(["/usr/bin/python3", "-c", PRESS, "tokotoko-bell", title, name], env=self.env,
                                 capture_output=True, text=True, timeout=30).stdout
            return "pressed" in out
        self.wait_for(pressed, f"the button {name!r} of {title!r}")

    OTHER = (["weston-simple-shm"], "simple-shm")


SWAY_CONFIG = f"""
output HEADLESS-1 mode {WIDTH}x{HEIGHT}
xwayland disable
"""

# waybar with its tray alone, on a strip of a colour of its own at the top.
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 30, "modules-left": ["sway/workspaces"],
                 "modules-right": ["tray"], "tray": {"icon-size": 22, "spacing": 8}}
WAYBAR_STYLE = "* { font-family: sans-serif; font-size: 13px; } window#waybar { background-color: #203040; }"
WAYBAR_COLOUR = "srgb(32,48,64)"


class Sway(Shell):
    """sway 1.7 on wlroots' headless backend, with waybar as its bar and
    tray (waybar's tray is a StatusNotifierItem watcher and host in one).
    sway refuses to run as root: there it runs as nobody, in a runtime
    folder of its own, and the program and the tests' tools as themselves
    reach its socket by its whole path. Its seat has no input devices of its own:
    input through wlroots' virtual pointer and keyboard protocols (one
    client kept connected); the window state from sway's tree (swaymsg
    get_tree); screenshots with grim."""
    NAME = "sway"
    INPUT = "wlroots virtual pointer and keyboard"
    WAYLAND = True
    TRAY_AREA = (WIDTH // 2, 0, WIDTH // 2, 30)
    # waybar opens the icon's menu on a left click when the item says it
    # is a menu (ItemIsMenu), else asks it to activate.
    CLICK_OPENS_MENU = False
    ACTIVATION_FOCUSES = False

    def _start_shell(self):
        self._start_session_bus()
        self.env.update(XDG_CURRENT_DESKTOP="sway", XDG_SESSION_TYPE="wayland")
        self.sway_runtime = tempfile.mkdtemp(prefix="tokotoko-sway-")
        # As root, sway runs as nobody; as anyone else, as that user.
        user = []
        if os.geteuid() == 0:
            os.chown(self.sway_runtime, NOBODY, NOBODY)
            user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        conf = os.path.join(self.sway_runtime, "config")
        with open(conf, "w") as f:
            f.write(SWAY_CONFIG)
        os.chmod(conf, 0o644)
        env = dict(self.env, XDG_RUNTIME_DIR=self.sway_runtime, HOME=self.sway_runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        self.shell_spawn([*user, "sway", "-c", conf], "sway", env=env)

        def sockets():
            names = os.listdir(self.sway_runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return wayland and ipc and (wayland[0], ipc[0])
        wayland, ipc = self.wait_for(sockets, "sway's sockets", timeout=30)
        self.env.update(WAYLAND_DISPLAY=os.path.join(self.sway_runtime, wayland),
                        SWAYSOCK=os.path.join(self.sway_runtime, ipc), QT_QPA_PLATFORM="wayland")
        self.wait_for(lambda: self.run(["swaymsg", "-t", "get_version"]), "sway's IPC", timeout=30)
        self.input = VirtualInput(self.sway_runtime, wayland, WIDTH, HEIGHT)
        self.start_panel()

    def start_panel(self):
        folder = os.path.join(self.runtime, "waybar")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "config"), "w") as f:
            json.dump(WAYBAR_CONFIG, f)
        with open(os.path.join(folder, "style.css"), "w") as f:
            f.write(WAYBAR_STYLE)
        self.panel_procs = [self.shell_spawn(["waybar", "-c", os.path.join(folder, "config"), "-s",
                                              os.path.join(folder, "style.css")], "waybar")]
        self.wait_for(self.host_registered, "waybar's tray host", timeout=30)
        self.wait_for(self.panel_drawn, "waybar on the screen", timeout=30)

    def stop_panel(self):
        super().stop_panel()
        self.wait_for(lambda: not self.host_registered(), "waybar's tray host to go")

    def panel_drawn(self):
        shot = self.screenshot(os.path.join(self.runtime, "panel.png"))
        return self.pixel(shot, WIDTH // 2, 10) == WAYBAR_COLOUR

    def __exit__(self, *exc):
        if getattr(self, "input", None):
            self.input.close()
        super().__exit__(*exc)
        if getattr(self, "sway_runtime", None):
            shutil.rmtree(self.sway_runtime, ignore_errors=True)

    def sway_views(self):
        """sway's windows as its tree holds them, topmost first: the full-
        screen one, then the floating ones (the last raised first), then
        the tiled ones; those in the scratchpad last."""
        out = self.run(["swaymsg", "-r", "-t", "get_tree"])
        views = []

        def walk(node, layer, hidden):
            hidden = hidden or node.get("name") == "__i3_scratch"
            if node.get("type") in ("con", "floating_con") and "app_id" in node and not node.get("nodes"):
                rank = 0 if node.get("fullscreen_mode") else layer
                views.append((hidden, rank, -len(views) if layer == 1 else len(views), node))
            for child in node.get("nodes", []):
                walk(child, layer, hidden)
            for child in node.get("floating_nodes", []):
                walk(child, 1, hidden)
        walk(json.loads(out) if out else {}, 2, False)
        return [(hidden, node) for hidden, *_, node in sorted(views, key=lambda v: v[:3])]

    def windows(self):
        found = []
        for hidden, node in self.sway_views():
            rect, inner = node["rect"], node["window_rect"]
            found.append(Win(node.get("name") or "", node.get("app_id") or "", rect["x"] + inner["x"],
                             rect["y"] + inner["y"], inner["width"], inner["height"], node.get("focused", False),
                             node.get("urgent", False), False, bool(node.get("fullscreen_mode")), hidden, False))
        return found

    def screenshot(self, path):
        # sway's tree tells a change at once; sway draws it once every
        # window it touched has answered, or 200 ms later.
        time.sleep(0.5)
        subprocess.run(["grim", path], env=self.env, check=True, timeout=30, capture_output=True)
        return path

    def other_window(self, front=True):
        """sway leaves a window opened while another is full screen behind
        it, without the keyboard; it is a window over the program's only
        where none is full screen."""
        if not any(w.fullscreen for w in self.windows()):
            return super().other_window(front)
        argv, title = self.OTHER
        p = self.shell_spawn(argv, "other")
        self.wait_for(lambda: any(w.title == title for w in self.windows()), "another program's window")
        return p

    def menu_item(self, label):
        """Clicks an item of the menu waybar draws, as GTK's menu there takes
        no keys (sway gives no keyboard to a popup of a panel that asks for
        none): the menu is the white box beside the icon, its items of one
        height each, in the program's order, within GTK's 4-pixel padding."""
        items = ["Active(A)", "About(B)"]
        x0, y0, w, h = self.TRAY_AREA[0], 0, self.TRAY_AREA[2], HEIGHT // 3

        def menu():
            shot = self.screenshot(os.path.join(self.runtime, "menu.png"))
            raw = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x0}+{y0}", "+repage", "-depth", "8", "rgb:-"],
                                 capture_output=True, check=True).stdout
            # Rows of white wider than the pointer.
            rows = [y for y in range(h) if sum(1 for x in range(w) if raw[3 * (y * w + x):3 * (y * w + x) + 3]
                                                    == b"\xff\xff\xff") > 60]
            if not rows:
                return None
            row = raw[3 * rows[0] * w:3 * (rows[0] + 1) * w]
            xs = [x for x in range(w) if row[3 * x:3 * x + 3] == b"\xff\xff\xff"]
            return x0 + min(xs), y0 + rows[0], max(xs) - min(xs) + 1, rows[-1] - rows[0] + 1
        x, y, w, h = self.wait_for(menu, "waybar's menu")
        step = (h - 8) / len(items)
        self.click(x + w // 2, int(y + 4 + step * (items.index(label) + 0.5)))

    # As on KDE: a Wayland input client of the tests' own, and a control's
    # place in its window plus the window's place from the compositor.
    click, key = Kde.click, Kde.key

    def press(self, title, role, name):
        # sway's tree tells a window's place at once, and sway puts it there
        # once every window it touched has answered, or 200 ms later: a
        # click before that lands where the window is not yet.
        self.wait_for(lambda: self.window(title), f"the window {title!r}")
        time.sleep(0.3)
        Kde.press(self, title, role, name)

    # weston-simple-shm aborts on sway, which holds both its buffers.
    OTHER = (["weston-flower"], "Flower")
