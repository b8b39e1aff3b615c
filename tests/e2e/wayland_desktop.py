"""A throwaway Wayland desktop for end-to-end tests: weston on its headless
backend, a session bus with the accessibility bus, and, as on desktops
whose panels show StatusNotifierItems, a StatusNotifierWatcher with a
registered host (no panel: the gtk one does not run on Wayland).

What is on the output is read from weston itself: its scene graph
(weston-debug, which --debug allows) names each mapped window with its
place, topmost first, and weston-screenshooter takes the output's
picture. The program is driven through the accessibility bus, which works
on Wayland: no client can send another one input there."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

from desktop import WATCHER, Desktop

SOCKET = "tokotoko-wayland"

# One mapped top-level window in weston's scene graph: its title, the
# program's name, and its place on the output.
VIEW = re.compile(r"top-level window '(.*)' of ([^,]+), 0x[0-9a-f]+\):\n\t+position: \((-?\d+), (-?\d+)\) -> "
                  r"\((-?\d+), (-?\d+)\)")

# A request of a client, as weston-debug's protocol stream shows it: the
# client, the object and its request, and the arguments.
REQUEST = re.compile(r"\]\[proto\] client (\S+) rq (\S+)@(\d+)\.(\w+)\((.*)\)$")

# Presses the button called argv[3] (accelerator marks ignored) in the
# window titled argv[2] of the application argv[1] (an alert, which a
# screen reader names by its message: "alert"), through its accessible
# action, as a screen reader's user does. Prints "pressed".
PRESS = r"""
import pyatspi, sys
app_name, title, button = sys.argv[1:4]
def find(node, depth=0):
    if node is None or depth > 8:
        return None
    if node.getRoleName() == "push button" and node.name.replace("&", "") == button:
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is None or app.name != app_name:
        continue
    for j in range(app.childCount):
        window = app.getChildAtIndex(j)
        if window is not None and (window.name == title or title == "alert" == window.getRoleName()):
            pressed = find(window)
            if pressed is not None:
                pressed.queryAction().doAction(0)
                print("pressed")
                sys.exit(0)
"""


class WaylandDesktop(Desktop):
    """tray is "sni" (a watcher with a registered host) or None."""

    def __init__(self, width=1024, height=768, tray="sni"):
        if tray not in ("sni", None):
            raise ValueError(f"no tray host {tray!r} on Wayland")
        super().__init__(width, height, tray)

    def _start(self):
        self.runtime = tempfile.mkdtemp(prefix="tokotoko-wayland-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for name in ("DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        self._start_session_bus()
        # Without --idle-time=0 weston locks itself after five minutes and
        # paints nothing more; without --debug there are no screenshots and
        # no scene graph.
        self.spawn(["weston", "--backend=headless-backend.so", f"--width={self.width}", f"--height={self.height}",
                    f"--socket={SOCKET}", "--use-pixman", "--debug", "--idle-time=0"])
        self.wait_for(lambda: "Output 0" in self.scene(), "weston")
        # The desktop shell's panel is drawn once the shell has started.
        self.wait_for(lambda: "panel for output" in self.scene(), "weston's panel")
        self.start_tray()
        return self

    def wake_window_manager(self):
        """weston needs no waking."""

    def start_tray(self, kind=None):
        """A StatusNotifierWatcher and a host registered with it, under a
        name the host owns, as a panel registers itself."""
        self.tray = kind or self.tray
        if self.tray != "sni":
            return
        self.tray_procs = [self.spawn(["status-notifier-watcher"])]
        self.wait_for(lambda: self._watcher("ProtocolVersion"), "the StatusNotifierWatcher")
        host = f"org.kde.StatusNotifierHost-{os.getpid()}"
        self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                   ("(su)", (host, 0)))
        self._call(*WATCHER, WATCHER[0], "RegisterStatusNotifierHost", ("(s)", (host,)))
        self.wait_for(self.host_registered, "the StatusNotifierHost")

    def report(self):
        return super().report() + "\n" + self.scene()

    # What is on the output

    def scene(self):
        """weston's scene graph as weston-debug prints it."""
        try:
            return subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True, text=True,
                                  timeout=5).stdout
        except subprocess.TimeoutExpired as e:
            return (e.stdout or b"").decode(errors="replace")

    def windows(self, program="tokotoko-bell"):
        """(title, x, y, w, h) of the program's mapped windows, topmost
        first, frames included."""
        return [(title, int(x0), int(y0), int(x1) - int(x0), int(y1) - int(y0))
                for title, name, x0, y0, x1, y1 in VIEW.findall(self.scene()) if name == program]

    def window(self, title):
        """(x, y, w, h) of the program's mapped window with this title, or None."""
        return next((w[1:] for w in self.windows() if w[0] == title), None)

    def protocol_log(self):
        """Starts recording what each client asks of weston (weston-debug's
        protocol stream, which --debug allows) into a file; returns the
        file's path, for toplevels()."""
        path = os.path.join(self.runtime, f"proto-{len(self.procs)}.log")
        with open(path, "w") as out:
            self.spawn(["weston-debug", "proto"], stdout=out)
        self.wait_for(lambda: os.path.getsize(path), "weston's protocol stream")
        return path

    def toplevels(self, path):
        """Each xdg_toplevel clients made while the log ran, in order:
        (title, app_id, the title of its parent or None), the parent's as it
        was when the parent was set."""
        made, known = [], {}
        with open(path, errors="replace") as f:
            for client, interface, number, request, args in (m.groups() for m in map(REQUEST.search, f) if m):
                if request == "get_toplevel":
                    record = {"title": None, "app_id": None, "parent": None}
                    known[client, re.search(r"xdg_toplevel@(\d+)", args)[1]] = record
                    made.append(record)
                elif interface == "xdg_toplevel" and (client, number) in known:
                    record = known[client, number]
                    if request in ("set_title", "set_app_id"):
                        record[request[4:]] = args[1:-1]
                    elif request == "set_parent":
                        parent = re.search(r"xdg_toplevel@(\d+)", args)
                        record["parent"] = parent and known.get((client, parent[1]), {}).get("title")
        return [(r["title"], r["app_id"], r["parent"]) for r in made]

    def screenshot(self, path):
        """A picture of the whole output, taken by weston."""
        scratch = tempfile.mkdtemp(dir=self.runtime)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=scratch, check=True, capture_output=True,
                       timeout=20)
        shot = self.wait_for(lambda: glob.glob(os.path.join(scratch, "*.png")), "the screenshot", report=False)[0]
        shutil.move(shot, path)
        shutil.rmtree(scratch, ignore_errors=True)
        return path

    # Input

    def press(self, title, button, app="tokotoko-bell"):
        """Presses a button of a window of the program through the
        accessibility bus; waits until the button can be found."""
        def pressed():
            out = subprocess.run(["/usr/bin/python3", "-c", PRESS, app, title, button], env=self.env,
                                 capture_output=True, text=True, timeout=30).stdout
            return "pressed" in out
        self.wait_for(pressed, f"the button {button!r} of {title!r}")
        time.sleep(0.1)

    def sni_call(self, method, x=0, y=0):
        """Calls Activate, SecondaryActivate or ContextMenu of the registered
        StatusNotifierItem, as a panel does."""
        name, path = self.wait_for(lambda: (items := self.sni_items()) and items[0], "a StatusNotifierItem")
        self._call(name, path, "org.kde.StatusNotifierItem", method, ("(ii)", (x, y)))

    def tray_icon(self):
        """Whether the program's item is registered: there is no panel to draw it."""
        return bool(self.sni_items())
