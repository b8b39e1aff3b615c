"""A throwaway X desktop for end-to-end tests: Xvfb, a window manager, a
tray host and an accessibility bus, plus the ways a person looks at it."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class Desktop:
    def __init__(self, width=1024, height=768):
        self.width, self.height = width, height
        self.procs = []
        self.display = None
        self.env = None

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
        # A session bus of our own with the accessibility bus on it.
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("DBUS_SESSION_BUS_ADDRESS="):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1].rstrip(";").strip("'")
            if line.startswith("DBUS_SESSION_BUS_PID="):
                self.dbus_pid = int(line.split("=", 1)[1].rstrip(";"))
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.spawn(["openbox", "--sm-disable"])
        # openbox publishes its client list at the end of its start-up. A
        # tray host started earlier has been seen to leave its panel
        # unmanaged at 0,0, over the corner of a full-screen window.
        self.wait_for(lambda: "_NET_CLIENT_LIST(WINDOW)" in self.run(["xprop", "-root", "_NET_CLIENT_LIST"]),
                      "the window manager")
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                    "--width", "96", "--height", "24"])
        self.wait_for(lambda: "panel" in self.tree(), "the tray host")
        return self

    def __exit__(self, *exc):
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

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=kw.pop("env", self.env), stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.procs.append(p)
        return p

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True).stdout

    def tree(self):
        return self.run(["xwininfo", "-root", "-tree"])

    def wait_for(self, cond, what, timeout=20.0):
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
        raise AssertionError(f"timed out waiting for {what}")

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

    def screenshot(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)
        return path

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:-"],
                             capture_output=True, text=True).stdout.strip()
        return out

    def accessible_texts(self, app="tokotoko-bell"):
        """Every name and text the program shows on the accessibility bus."""
        script = r"""
import pyatspi, sys
texts = []
def walk(node, depth=0):
    if node is None or depth > 12:
        return
    try:
        if node.name:
            texts.append(node.name)
        ti = node.queryText()
        texts.append(ti.getText(0, ti.characterCount))
    except Exception:
        pass
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    a = desktop.getChildAtIndex(i)
    if a is not None and a.name == sys.argv[1]:
        walk(a)
print("\n".join(t for t in texts if t))
"""
        return subprocess.run(["/usr/bin/python3", "-c", script, app], env=self.env, capture_output=True,
                              text=True, timeout=30).stdout.splitlines()
