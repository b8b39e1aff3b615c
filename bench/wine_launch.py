#!/usr/bin/python3
"""The Windows program's start under wine next to the Qt program's, measured
as tokotoko_launch_bench measures: on a private Xvfb with no window manager,
from the start of the process until its main window is mapped (a MapNotify
on the root window), with the example lists, paired round by round, and
reported as medians of the per-round figures and of their ratios, with
each process's peak resident size until then.

    bench/wine_launch.py [ROUNDS]          (default 15)

Needs build/tokotoko-bell (preset default) and build-windows/tokotoko-bell.exe
(preset windows). Wine runs in the end-to-end tests' prefix,
build-windows/wine-desktop (made here if missing), with its server and
services up for the run, as a desktop keeps them: the figure is a start of
the program, not of wine."""

import os
import queue
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QT_PROGRAM = os.path.join(ROOT, "build", "tokotoko-bell")
WINDOWS_PROGRAM = os.path.join(ROOT, "build-windows", "tokotoko-bell.exe")
PREFIX = os.path.join(ROOT, "build-windows", "wine-desktop")
WIN_PROBE = os.path.join(ROOT, "build-windows", "tests", "win_probe.exe")
WINE_READY = os.path.join(ROOT, "tests", "platform", "win32", "wine-ready")


class Display:
    """A private X server, and the windows mapped on its root as they come."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=[write_fd],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.name = ":" + f.readline().strip()
        self.maps = queue.Queue()
        self.watcher = subprocess.Popen(["xev", "-display", self.name, "-root", "-event", "substructure"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._watch, daemon=True).start()
        time.sleep(0.5)

    def _watch(self):
        mapping = False
        for line in self.watcher.stdout:
            if line.startswith("MapNotify event"):
                mapping = True
            elif mapping and (found := re.search(r"\bwindow (0x[0-9a-f]+)", line)):
                self.maps.put((time.monotonic(), found.group(1)))
                mapping = False

    def size(self, window):
        info = subprocess.run(["xwininfo", "-display", self.name, "-id", window], capture_output=True,
                              text=True).stdout
        return tuple(int(re.search(rf"{key}: +(\d+)", info).group(1)) for key in ("Width", "Height"))

    def wait_for_window(self, timeout=120):
        """When the next window of at least 100 x 100 was mapped."""
        end = time.monotonic() + timeout
        while True:
            when, window = self.maps.get(timeout=max(0.0, end - time.monotonic()))
            if min(self.size(window)) >= 100:
                return when

    def drain(self):
        while not self.maps.empty():
            self.maps.get()

    def close(self):
        self.watcher.kill()
        self.server.terminate()
        self.watcher.wait()
        self.server.wait()


def launch(display, command, folder, env):
    """(ms from start to mapped, peak MiB) of one start, ended by SIGKILL."""
    display.drain()
    start = time.monotonic()
    proc = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = display.wait_for_window()
    os.kill(proc.pid, signal.SIGKILL)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = -9
    return (mapped - start) * 1000, usage.ru_maxrss / 1024


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    for program in (QT_PROGRAM, WINDOWS_PROGRAM, WIN_PROBE):
        if not os.path.exists(program):
            sys.exit(f"{program} is missing: build the presets default and windows first")
    display = Display()
    env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                                                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "WAYLAND_DISPLAY")}
    env.update(DISPLAY=display.name, NO_AT_BRIDGE="1", WINEPREFIX=PREFIX, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    quiet = {"env": env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    os.makedirs(PREFIX, exist_ok=True)
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-p"], check=True, **quiet)
    subprocess.run(["wineboot", "-i"], check=True, **quiet)
    subprocess.run([WINE_READY, WIN_PROBE], check=True, **quiet)
    try:
        with tempfile.TemporaryDirectory(prefix="tokotoko-wine-launch-") as folder:
            # The example lists as tokotoko_launch_bench writes them.
            with open(os.path.join(folder, "time.dat"), "wb") as f:
                f.write(b"07:45\r\n08:10\r\n17:40 (evening)\r\n")
            with open(os.path.join(folder, "trans.dat"), "wb") as f:
                f.write("バス\r\n電車\r\n地下鉄\r\n".encode())
            commands = {"qt": [QT_PROGRAM], "wine": ["wine", WINDOWS_PROGRAM]}
            # The first start of each fills the caches (and starts wine's
            # desktop process for this display).
            for command in commands.values():
                launch(display, command, folder, env)
            figures = {name: [] for name in commands}
            for round in range(rounds):
                for name in (("qt", "wine") if round % 2 else ("wine", "qt")):
                    figures[name].append(launch(display, commands[name], folder, env))
    finally:
        subprocess.run(["wineserver", "-k"], **quiet)
        display.close()
    for name, runs in figures.items():
        print(f"{name:5} start to mapped {statistics.median(ms for ms, _ in runs):7.0f} ms"
              f"  peak {statistics.median(mib for _, mib in runs):6.1f} MiB")
    ratios = [wine[0] / qt[0] for wine, qt in zip(figures["wine"], figures["qt"])]
    print(f"wine / qt, time: {statistics.median(ratios):.2f}x (median of {rounds} rounds)")


if __name__ == "__main__":
    main()
