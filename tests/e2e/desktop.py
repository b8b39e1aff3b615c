"""A throwaway X desktop for end-to-end tests: Xvfb, a window manager, a
tray host and an accessibility bus, plus the ways a person looks at it.

Two kinds of tray host: "xembed", the old system tray protocol (trayer: the
icon is an X window embedded in the panel), and "sni", StatusNotifierItem
over D-Bus (status-notifier-watcher plus the gtk-sni-tray panel, which
draws the icon itself). Qt picks one of them at its first tray object and
takes SNI only when a host is registered with the watcher by then, so the
host is ready before __enter__ returns."""

import collections
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
SNI_PANEL = "gtk-sni-tray-standalone"
SNI_ICON = 32
LIBFAKETIME = next(iter(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")), None)
LIBFAKETIME_MT = next(iter(glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1")), None)
# A modal window of the program takes a key only once it has been on the
# screen for a second; a key a person presses after seeing it comes later.
MODAL_KEY_DELAY = 1.2

# One entry of a pop-up menu as the accessibility bus shows it; x, y, w, h
# on the screen.
MenuItem = collections.namedtuple("MenuItem", "name role enabled x y w h")

# Appends a JSON line {"app", "items"} to the file argv[1] each time a shown
# menu is told of on the accessibility bus. A Qt pop-up menu is no child of
# its application in the accessible tree: its own events are the only way
# to it. The file appears once the listener is registered.
MENU_LISTENER = r"""
import json, sys, pyatspi
out = sys.argv[1]
def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [e.x, e.y, e.width, e.height]
def shown_menu(node):
    near = [node, node.parent] + [node.getChildAtIndex(i) for i in range(node.childCount)]
    for n in near:
        if (n is not None and n.getRoleName() in ("menu", "popup menu") and n.childCount
                and n.getState().contains(pyatspi.STATE_SHOWING) and extents(n)[0] > -(1 << 30)):
            return n
def on_event(event):
    try:
        menu = shown_menu(event.source)
        if menu is None:
            return
        items = []
        for i in range(menu.childCount):
            c = menu.getChildAtIndex(i)
            items.append([c.name, c.getRoleName(), c.getState().contains(pyatspi.STATE_ENABLED)] + extents(c))
        line = json.dumps({"app": event.source.getApplication().name, "items": items})
        with open(out, "a") as f:
            f.write(line + "\n")
    except Exception:
        pass
pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "object:state-changed:focused",
                                       "window:create")
open(out, "a").close()
pyatspi.Registry.start()
"""

# The start of a script read over the accessibility bus: app_nodes(name)
# gives every node of the application called name, twelve levels deep at
# most, as a screen reader walks it.
APP_NODES = r"""
import json, sys, pyatspi
def app_nodes(app_name):
    def walk(node, depth):
        if node is None or depth > 12:
            return
        yield node
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1)
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == app_name:
            yield from walk(a, 0)
"""

# Prints, as JSON, the extents of the first shown control of the role
# argv[4] ("push button", "combo box", "text") called argv[5] (accelerator
# marks ignored; "" for any name) in the window titled argv[3] of the
# application argv[1] (of the process argv[2], "" for any), as a screen
# reader finds it: {"window": [x, y, w, h] in its window, "screen": [x, y,
# w, h]} as the toolkit tells them (on Wayland it knows no place on the
# screen); null when there is none.
CONTROL = r"""
import json, pyatspi, sys
app_name, pid, title, role, name = sys.argv[1:6]
def find(node, depth=0):
    if node is None or depth > 8:
        return None
    if (node.getRoleName() == role and (not name or node.name.replace("&", "") == name)
            and node.getState().contains(pyatspi.STATE_SHOWING)):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
found = None
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is None or app.name != app_name or (pid and app.get_process_id() != int(pid)):
        continue
    for j in range(app.childCount):
        window = app.getChildAtIndex(j)
        if found is None and window is not None and (window.name == title or title == "alert" == window.getRoleName()):
            found = find(window)
if found is not None:
    c = found.queryComponent()
    found = {coords: [e.x, e.y, e.width, e.height] for coords, e in
             (("window", c.getExtents(pyatspi.WINDOW_COORDS)), ("screen", c.getExtents(pyatspi.DESKTOP_COORDS)))}
print(json.dumps(found))
"""


# The window managers a desktop can run, and how each is started.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"],
    "kwin_x11": ["kwin_x11", "--replace"],
}


class Desktop:
    def __init__(self, width=1024, height=768, tray="xembed", wm="openbox"):
        if tray not in ("xembed", "sni", None):
            raise ValueError(f"unknown tray host {tray!r}")
        if wm not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {wm!r}")
        self.wm = wm
        self.width, self.height = width, height
        self.tray = tray
        self.procs = []
        self.tray_procs = []
        # The panel's slot as it looks with no icon, taken when the panel
        # first starts: a panel started again under a running program may
        # draw the program's icon before it could be taken.
        self.sni_empty = None
        self.last_click = 0.0
        self.display = None
        self.env = None
        self._bus = None

    def __enter__(self):
        try:
            return self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _start(self):
        # -displayfd lets Xvfb pick a free display number itself. Without
        # -noreset it starts afresh whenever its last client leaves, as a
        # short-lived xwininfo may before openbox has connected, and the
        # clients connecting meanwhile die.
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        self.procs.append(xvfb)
        self.runtime = tempfile.mkdtemp(prefix="tokotoko-xdg-")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self._start_session_bus()
        # Listening before any program starts: a program learns of listeners
        # that come later only asynchronously, and would not tell of a menu
        # it pops up meanwhile.
        self.menus_log = os.path.join(self.runtime, "menus.jsonl")
        self.spawn(["/usr/bin/python3", "-c", MENU_LISTENER, self.menus_log])
        self.wait_for(lambda: os.path.exists(self.menus_log), "the menu listener on the accessibility bus")
        self.spawn(WINDOW_MANAGERS[self.wm], env=dict(self.env, QT_QPA_PLATFORM="xcb"))
        # openbox publishes its client list at the end of its start-up. A
        # tray host started earlier has been seen to leave its panel
        # unmanaged at 0,0, over the corner of a full-screen window. The
        # others publish it only once they manage a window: their check
        # window says they are up.
        ready = "_NET_CLIENT_LIST(WINDOW)" if self.wm == "openbox" else "_NET_SUPPORTING_WM_CHECK(WINDOW)"
        self.wait_for(lambda: ready in self.run(["xprop", "-root", ready.split("(")[0]]), "the window manager")
        self.start_tray()
        return self

    def _start_session_bus(self):
        """A session bus of our own with the accessibility bus on it."""
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("DBUS_SESSION_BUS_ADDRESS="):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1].rstrip(";").strip("'")
            if line.startswith("DBUS_SESSION_BUS_PID="):
                self.dbus_pid = int(line.split("=", 1)[1].rstrip(";"))
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

    def __exit__(self, *exc):
        if self._bus is not None:
            self._bus.close_sync(None)
            self._bus = None
        for p in reversed(self.procs):
            self._end(p)
        if getattr(self, "dbus_pid", None):
            try:
                os.kill(self.dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if getattr(self, "runtime", None):
            shutil.rmtree(self.runtime, ignore_errors=True)

    @staticmethod
    def _end(p):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def key_to_modal(self, key="Return"):
        """A key pressed into a modal window just found on the screen, as a
        person who has seen it presses it."""
        time.sleep(MODAL_KEY_DELAY)
        self.run(["xdotool", "key", key])

    def type_text(self, text):
        """Types text on keys that bear its characters. Each character is
        put on a key of no other use first and left there, so a program
        that reads the keyboard's map late still reads that character
        (xdotool's own typing puts each key back at once, and under load
        the program then reads whatever the key had before)."""
        spare = [line.split()[1] for line in self.run(["xmodmap", "-pke"]).splitlines()
                 if line.partition("=")[2].strip() == ""]
        keysyms = [f"U{ord(c):04X}" for c in text]
        distinct = list(dict.fromkeys(keysyms))
        assert len(distinct) <= len(spare), "more characters than spare keys"
        mapping = [arg for code, keysym in zip(spare, distinct) for arg in ("-e", f"keycode {code} = {keysym}")]
        self.run(["xmodmap", *mapping])
        self.run(["xdotool", "key", "--delay", "100", *keysyms])

    def spawn_with_clock_file(self, argv, clock_file, **kw):
        """Starts argv with its wall clock read from clock_file at every
        call (libfaketime's timestamp file: "2026-12-15 07:34:55" stands
        still there until the file says otherwise), as a laptop's clock
        jumps across a sleep; timers run on the real monotonic clock."""
        env = dict(kw.pop("env", self.env), LD_PRELOAD=LIBFAKETIME_MT, FAKETIME_TIMESTAMP_FILE=clock_file,
                   FAKETIME_NO_CACHE="1", DONT_FAKE_MONOTONIC="1", NO_FAKE_STAT="1")
        return self.spawn(argv, env=env, **kw)

    def spawn(self, argv, clock=None, **kw):
        """Starts argv on this desktop. With clock ("@2026-12-15 07:34:55",
        "@2026-12-15 07:34:55 x10" for ten times as fast) its clock is faked
        by preloading libfaketime into the process itself. Not the faketime
        command: it runs the program as its child, and names a semaphore
        after its own pid that it leaves behind when it is ended; a later
        one whose pid comes round to that number fails to start anything.
        File times are left alone (NO_FAKE_STAT): each faked process would
        see the font folders' times moved by its own offset, find
        fontconfig's caches stale and scan every font again."""
        env = kw.pop("env", self.env)
        if clock:
            env = dict(env, LD_PRELOAD=LIBFAKETIME, FAKETIME=clock, NO_FAKE_STAT="1")
        p = subprocess.Popen(argv, env=env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.procs.append(p)
        return p

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True).stdout

    def tree(self):
        return self.run(["xwininfo", "-root", "-tree"])

    def wait_for(self, cond, what, timeout=20.0, report=True):
        end = time.time() + timeout
        wake = time.time() + 0.5
        while time.time() < end:
            value = cond()
            if value:
                return value
            if time.time() > wake:
                self.wake_window_manager()
                wake = time.time() + 0.5
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}" + (f"\n{self.report()}" if report else ""))

    def report(self):
        """What a timeout leaves to go on: each process started here, alive
        or with its exit code, the stacks of a program that still runs and
        the end of what it wrote to a pipe; and the named windows, mapped or
        not."""
        lines = []
        for p in self.procs[1:]:
            code = p.poll()
            argv = " ".join(map(str, p.args)).replace("\n", " ")[:100]
            lines.append(f"{argv}: {'runs' if code is None else f'ended with {code}'}")
            if p.stderr:
                os.set_blocking(p.stderr.fileno(), False)
                said = p.stderr.read() or b""
                lines += ["  " + line for line in said.decode(errors="replace").splitlines()[-20:]]
            if code is None and p.stderr and shutil.which("gdb"):
                stacks = subprocess.run(["gdb", "-p", str(p.pid), "-batch", "-ex", "thread apply all bt 30"],
                                        capture_output=True, text=True, timeout=60).stdout
                lines += ["  " + line for line in stacks.splitlines() if line.startswith(("#", "Thread"))]
        for _, wid, name, x, y, w, h in self._windows():
            if name:
                mapped = "viewable" if self.is_viewable(wid) else "not viewable"
                lines.append(f"window {wid} {name!r} {w}x{h}+{x}+{y} {mapped}")
        return "\n".join(lines)

    def wake_window_manager(self):
        """openbox may fall asleep with a window's map request already read
        into its own queue, and manage nothing until another event comes; a
        change of a root property is one. Waits do this every half second."""
        if self.env:
            self.run(["xprop", "-root", "-f", "_TOKOTOKO_WAKE", "8s", "-set", "_TOKOTOKO_WAKE", "1"])

    def window(self, title):
        """The id of a mapped window with this title, or None."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]).split()
        return out[0] if out else None

    def geometry(self, wid):
        """(x, y, width, height) of a window's client area on the screen."""
        info = self.run(["xwininfo", "-id", wid])
        val = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    val[key] = int(line.split(":")[1])
        return (val["Absolute upper-left X"], val["Absolute upper-left Y"], val["Width"], val["Height"])

    def is_viewable(self, wid):
        """Whether the window and all its ancestors are mapped."""
        return "Map State: IsViewable" in self.run(["xwininfo", "-id", str(wid)])

    def _atoms(self, wid, prop):
        out = self.run(["xprop", "-id", str(wid), prop])
        return set(re.findall(r"[A-Z_]+", out.split("=", 1)[1])) if "=" in out else set()

    def _windows(self, argv=("-tree",)):
        """(depth, id, name, x, y, w, h) of the windows xwininfo lists from the
        root, x and y on the screen."""
        found = []
        for line in self.run(["xwininfo", "-root", *argv]).splitlines():
            m = re.match(r'( *)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+ +'
                         r'\+(-?\d+)\+(-?\d+)$', line)
            if m:
                indent, wid, name, w, h, x, y = m.groups()
                found.append((len(indent), wid, name, int(x), int(y), int(w), int(h)))
        return found

    def screenshot(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)
        return path

    def pixel(self, path, x, y):
        # In sRGB always: a shot of one grey level only (the alert's white
        # caught before its text is drawn) is read as a grey image, whose
        # pixels ImageMagick would name "gray(255)".
        out = subprocess.run(["convert", path, "-colorspace", "sRGB", "-format", f"%[pixel:p{{{x},{y}}}]", "info:-"],
                             capture_output=True, text=True).stdout.strip()
        return out

    def accessible_texts(self, app="tokotoko-bell"):
        """Every name and text the program shows on the accessibility bus."""
        script = APP_NODES + r"""
texts = []
for node in app_nodes(sys.argv[1]):
    try:
        if node.name:
            texts.append(node.name)
        ti = node.queryText()
        texts.append(ti.getText(0, ti.characterCount))
    except Exception:
        pass
print("\n".join(t for t in texts if t))
"""
        return subprocess.run(["/usr/bin/python3", "-c", script, app], env=self.env, capture_output=True,
                              text=True, timeout=30).stdout.splitlines()

    def control_extents(self, title, role, name="", app="tokotoko-bell", pid=None):
        """{"window": (x, y, w, h), "screen": (x, y, w, h)} of a shown
        control of the window titled title (an alert, which a screen reader
        names by its message: "alert"), found by its role and name (see
        CONTROL) on the accessibility bus, or None."""
        out = subprocess.run(["/usr/bin/python3", "-c", CONTROL, app, str(pid or ""), title, role, name],
                             env=self.env, capture_output=True, text=True, timeout=30).stdout
        found = json.loads(out) if out.strip() else None
        return {coords: tuple(e) for coords, e in found.items()} if found else None

    def control(self, title, role, name="", app="tokotoko-bell", pid=None):
        """(x, y, w, h) on the screen of a shown control (see
        control_extents), or None."""
        found = self.control_extents(title, role, name, app, pid)
        return found["screen"] if found else None

    def click_control(self, title, role, name="", app="tokotoko-bell", pid=None):
        """A left click with the mouse on the middle of a control (see
        control), once it is shown."""
        x, y, w, h = self.wait_for(lambda: self.control(title, role, name, app, pid), f"the {role} {name!r}")
        self.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"])

    # The tray host

    def start_tray(self, kind=None):
        """Starts the tray host chosen at construction, or kind ("xembed",
        "sni") when given: after stop_tray or on a tray=None desktop. Waits
        until a program that starts now would put its icon there."""
        self.tray = kind or self.tray
        if self.tray == "xembed":
            self.tray_procs = [self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                           "--width", "96", "--height", "24"])]
            self.wait_for(self._trayer_panel, "the tray host")
        elif self.tray == "sni":
            self.tray_procs = [self.spawn(["status-notifier-watcher"])]
            self.wait_for(lambda: self._watcher("ProtocolVersion"), "the StatusNotifierWatcher")
            # The panel quits at once when no watcher answers; its own -w
            # races with ours.
            self.tray_procs.append(self.spawn([SNI_PANEL, "--bottom", "--end", "-s", str(SNI_ICON)]))
            self.wait_for(self.host_registered, "the StatusNotifierHost")
            panel = self.wait_for(self._sni_panel, "the StatusNotifierHost's panel")
            if self.sni_empty is None:
                self.sni_empty = self._pixels(self._sni_slot(panel))

    def stop_tray(self):
        """Ends the tray host, as when a panel quits or crashes."""
        for p in reversed(self.tray_procs):
            self._end(p)
        self.tray_procs = []
        if self.tray == "xembed":
            self.wait_for(lambda: not self._trayer_panel(), "the tray host to go")
        elif self.tray == "sni":
            self.wait_for(lambda: not self._watcher("ProtocolVersion"), "the StatusNotifierWatcher to go")

    def _trayer_panel(self):
        """trayer's panel while it is shown."""
        return next((w for w in self._windows() if w[2] == "panel" and self.is_viewable(w[1])), None)

    def _sni_panel(self):
        """(x, y, w, h) of the gtk-sni-tray panel while it is shown."""
        return next((w[3:] for w in self._windows() if w[2] == SNI_PANEL and w[6] == SNI_ICON
                     and self.is_viewable(w[1])), None)

    @staticmethod
    def _sni_slot(panel):
        """Where the panel draws an icon: at its end, SNI_ICON square."""
        x, y, w, h = panel
        return (x + w - SNI_ICON, y, SNI_ICON, SNI_ICON)

    def _pixels(self, area):
        x, y, w, h = area
        return subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                               "rgb:-"], env=self.env, capture_output=True, check=True).stdout

    def _gdbus(self, dest, path, method, *args):
        """A D-Bus call on the session bus: its reply as gdbus prints it, or
        None when it fails."""
        r = subprocess.run(["gdbus", "call", "--session", "--timeout", "5", "--dest", dest, "--object-path", path,
                            "--method", method, "--", *map(str, args)],
                           env=self.env, capture_output=True, text=True)
        return r.stdout.strip() if r.returncode == 0 else None

    def _watcher(self, prop):
        return self._gdbus(*WATCHER, "org.freedesktop.DBus.Properties.Get", WATCHER[0], prop)

    def host_registered(self):
        """Whether the StatusNotifierWatcher has a host: the moment Qt's
        first tray object decides between SNI and XEmbed, it takes SNI only
        when this is true."""
        return self._watcher("IsStatusNotifierHostRegistered") == "(<true>,)"

    def sni_items(self):
        """(bus name, object path) of each item registered with the watcher."""
        out = self._watcher("RegisteredStatusNotifierItems") or ""
        items = []
        for entry in re.findall(r"'([^']*)'", out):
            name, slash, path = entry.partition("/")
            items.append((name, "/" + path if slash else "/StatusNotifierItem"))
        return items

    # The tray icon

    def _xembed_icons(self):
        """(x, y, w, h) of the icons embedded in trayer's panel: its children
        bigger than trayer's own 1x1 one, each holding a program's window."""
        tree = self._windows()
        panel = next((i for i, w in enumerate(tree) if w[2] == "panel"), None)
        if panel is None:
            return []
        depth, icons = tree[panel][0], []
        for w in tree[panel + 1:]:
            if w[0] <= depth:
                break
            if w[0] == depth + 3 and w[5] > 1 and w[6] > 1 and self.is_viewable(w[1]):
                icons.append(w[3:])
        return icons

    def _icon_state(self):
        """(whether the tray knows the icon, whether it is drawn)."""
        if self.tray == "xembed":
            shown = bool(self._xembed_icons())
            return shown, shown
        if self.tray == "sni":
            panel = self._sni_panel()
            drawn = panel is not None and self._pixels(self._sni_slot(panel)) != self.sni_empty
            return bool(self.sni_items()), drawn
        return False, False

    def tray_icon(self):
        """(x, y, w, h) of the tray icon on the screen while the tray shows
        one, else None. XEmbed: a window embedded in trayer's panel; SNI: an
        item registered with the watcher that the panel draws (pixels other
        than its empty look). One icon at a time on these desktops."""
        if all(self._icon_state()):
            return self._xembed_icons()[0] if self.tray == "xembed" else self._sni_slot(self._sni_panel())
        return None

    def wait_tray_icon(self, timeout=20.0):
        """Waits for the tray icon to be shown; its (x, y, w, h)."""
        return self.wait_for(self.tray_icon, "the tray icon", timeout)

    def wait_no_tray_icon(self, timeout=20.0):
        """Waits until the tray neither knows the icon nor draws it."""
        self.wait_for(lambda: not any(self._icon_state()), "the tray icon to go", timeout)

    CLICKS = {"left": ["1"], "double": ["--repeat", "2", "--delay", "60", "1"], "right": ["3"], "middle": ["2"]}

    def click_tray_icon(self, how="left"):
        """Clicks the middle of the tray icon once it is shown: how is "left",
        "double" (two left clicks 60 ms apart), "right" or "middle". Clicks
        are kept more than a double-click time (400 ms in Qt and GTK) apart,
        as a person's separate clicks are: a left click and a double click
        would make a double click and a single one."""
        x, y, w, h = self.wait_tray_icon()
        time.sleep(max(0.0, self.last_click + 0.5 - time.time()))
        # No --sync: it waits for the pointer to move, forever if it is there.
        self.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", *self.CLICKS[how]])
        self.last_click = time.time()

    def sni_call(self, method, x=None, y=None):
        """Calls Activate, SecondaryActivate or ContextMenu of the registered
        StatusNotifierItem with a position (default: the icon's middle), as a
        panel may on a click, without the panel. The pointer is put there
        first, where a click would have left it. The gtk-sni-tray panel calls
        Activate on a left click (once per press: three for a double click)
        and SecondaryActivate on a middle one, but never ContextMenu: on a
        right click it shows the menu the item exports over D-Bus, an empty
        one when the item exports none."""
        name, path = self.wait_for(lambda: (items := self.sni_items()) and items[0], "a StatusNotifierItem")
        if x is None:
            ix, iy, w, h = self.wait_tray_icon()
            x, y = ix + w // 2, iy + h // 2
        self.run(["xdotool", "mousemove", str(x), str(y)])
        if self._gdbus(name, path, "org.kde.StatusNotifierItem." + method, x, y) is None:
            raise AssertionError(f"{method} on {name}{path} failed")

    def _call(self, dest, path, interface, method, args=None, reply=None):
        """A D-Bus call on this desktop's session bus, with Gio: the reply's
        values as Python ones (args and reply are GLib variant signatures)."""
        from gi.repository import Gio, GLib
        if self._bus is None:
            self._bus = Gio.DBusConnection.new_for_address_sync(
                self.env["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
        params = GLib.Variant(args[0], args[1]) if args else None
        out = self._bus.call_sync(dest, path, interface, method, params,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)
        return out.unpack() if out is not None else None

    def sni_menu(self):
        """The menu the StatusNotifierItem exports for panels that draw it
        themselves, read as such a panel does (the item's Menu property, then
        com.canonical.dbusmenu GetLayout): [(id, label, enabled)] of its
        visible items, "_" marking an accelerator; [] when it exports none."""
        name, path = self.wait_for(lambda: (items := self.sni_items()) and items[0], "a StatusNotifierItem")
        (menu,) = self._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                             ("(ss)", ("org.kde.StatusNotifierItem", "Menu")))
        if menu in ("/", "/NO_DBUSMENU"):
            return []
        self._call(name, menu, "com.canonical.dbusmenu", "AboutToShow", ("(i)", (0,)))
        _, (_, _, children) = self._call(name, menu, "com.canonical.dbusmenu", "GetLayout",
                                         ("(iias)", (0, -1, [])))
        return [(child[0], child[1].get("label", ""), child[1].get("enabled", True)) for child in children
                if child[1].get("visible", True) and child[1].get("type", "standard") == "standard"]

    def sni_menu_click(self, label):
        """Chooses the item labelled label (accelerator marks ignored) of the
        exported menu, as a panel does on a click: the event "clicked"."""
        from gi.repository import GLib
        items = {l.replace("_", ""): i for i, l, _ in self.sni_menu()}
        if label.replace("&", "") not in items:
            raise AssertionError(f"no item {label!r} in the exported menu {list(items)}")
        name, path = self.sni_items()[0]
        (menu,) = self._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                             ("(ss)", ("org.kde.StatusNotifierItem", "Menu")))
        self._call(name, menu, "com.canonical.dbusmenu", "Event",
                   ("(isvu)", (items[label.replace("&", "")], "clicked", GLib.Variant("i", 0), 0)))

    # Pop-up menus

    def popups(self, wm_class=None):
        """Ids of the shown pop-up windows (menus, not tooltips): viewable
        override-redirect top-level windows on the screen, optionally only
        those whose WM_CLASS has wm_class."""
        found = []
        for _, wid, _, x, y, w, h in self._windows(["-children"]):
            if w <= 1 or h <= 1 or x + w <= 0 or y + h <= 0 or x >= self.width or y >= self.height:
                continue
            info = self.run(["xwininfo", "-id", wid])
            if "Map State: IsViewable" not in info or "Override Redirect State: yes" not in info:
                continue
            if "_NET_WM_WINDOW_TYPE_TOOLTIP" in self._atoms(wid, "_NET_WM_WINDOW_TYPE"):
                continue
            if wm_class and f'"{wm_class}"' not in self.run(["xprop", "-id", wid, "WM_CLASS"]):
                continue
            found.append(str(int(wid, 16)))
        return found

    def open_menu(self, action, app="tokotoko-bell", timeout=20.0):
        """Does action() (a click, a key, a D-Bus call) and returns the items
        of the menu app shows on it, [MenuItem], as the accessibility bus
        tells them. The menu of an SNI panel is app SNI_PANEL's."""
        with open(self.menus_log) as f:
            seen = len(f.readlines())
        action()

        def shown():
            with open(self.menus_log) as f:
                for line in f.readlines()[seen:]:
                    menu = json.loads(line)
                    if menu["app"] == app and menu["items"]:
                        return [MenuItem(*item) for item in menu["items"]]
        return self.wait_for(shown, f"a menu of {app}", timeout)

    def choose_menu_item(self, items, name, by="click"):
        """Chooses the item called name (& marks ignored) of the menu shown
        with items: by="click" on its middle, or by="keys": Down to it from
        none chosen, then Return."""
        usable = [i for i in items if i.enabled and i.name and i.role != "separator"]
        names = [i.name.replace("&", "") for i in usable]
        if name.replace("&", "") not in names:
            raise AssertionError(f"no item {name!r} to choose among {names}")
        index = names.index(name.replace("&", ""))
        if by == "click":
            item = usable[index]
            self.run(["xdotool", "mousemove", str(item.x + item.w // 2), str(item.y + item.h // 2), "click", "1"])
        elif by == "keys":
            self.run(["xdotool", "key", "--delay", "60", *["Down"] * (index + 1), "Return"])
        else:
            raise ValueError(f"unknown way {by!r}")

    # What a window manager and a taskbar see

    def client_list(self):
        """Ids (as xdotool gives them) of the windows the window manager
        manages: _NET_CLIENT_LIST of the root."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST"])
        return [str(int(w, 16)) for w in re.findall(r"0x[0-9a-f]+", out)]

    def window_states(self, wid):
        """The window's _NET_WM_STATE atoms, e.g. {"_NET_WM_STATE_SKIP_TASKBAR"}."""
        return self._atoms(wid, "_NET_WM_STATE")

    def skips_taskbar(self, wid):
        return "_NET_WM_STATE_SKIP_TASKBAR" in self.window_states(wid)

    def has_taskbar_button(self, wid):
        """Whether a taskbar would show a button for the window: managed by
        the window manager, without SKIP_TASKBAR, and no dock (trayer's panel
        is one) or desktop. An iconified window keeps its button: openbox
        unmaps it but goes on managing it; a hidden (withdrawn) one it drops."""
        wid = str(int(str(wid), 0))
        return (wid in self.client_list() and not self.skips_taskbar(wid)
                and not self._atoms(wid, "_NET_WM_WINDOW_TYPE") & {"_NET_WM_WINDOW_TYPE_DOCK",
                                                                  "_NET_WM_WINDOW_TYPE_DESKTOP"})

    def taskbar_windows(self):
        """Ids of the windows a taskbar would show a button for."""
        return [w for w in self.client_list() if self.has_taskbar_button(w)]

    @staticmethod
    def alive(proc):
        """Whether a process (a Popen or a pid) runs; a zombie does not."""
        stat = subprocess.run(["ps", "-o", "stat=", "-p", str(getattr(proc, "pid", proc))],
                              capture_output=True, text=True).stdout.strip()
        return bool(stat) and not stat.startswith("Z")
