#!/usr/bin/env python3
"""How often the real program wakes, shown and hidden in the tray.

On a private Xvfb with openbox, for each kind of tray host -- XEmbed
(trayer) and StatusNotifierItem (status-notifier-watcher with a host
registered, as a panel registers one) -- the program is started in the
example lists, left shown for SECONDS, hidden with its 「隠」 button and
left hidden for SECONDS. A wake-up is a context switch of any of its
threads (voluntary and not, from /proc/PID/task/*/status); the session bus
daemon's and the watcher's are counted too, to show what the program
causes there. Printed per second, shown beside hidden.

Run: bench/tray_wakeups.py [build/tokotoko-bell] [--seconds 30]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HIDE_BUTTON = (272, 112)  # the middle of 「隠」 in the main window's client area


def switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def wait_for(what, test, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


def rates(pids, seconds):
    before = {name: switches(pid) for name, pid in pids.items()}
    time.sleep(seconds)
    return {name: (switches(pid) - before[name]) / seconds for name, pid in pids.items()}


def run(program, kind, seconds, scratch):
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"))
    for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP"):
        env.pop(name, None)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    procs = []

    def spawn(argv, **kw):
        p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
        procs.append(p)
        return p

    def output(argv):
        return subprocess.run(argv, env=env, capture_output=True, text=True).stdout.strip()

    try:
        # A display number no other X server has: Xvfb picks it and says it.
        read, write = os.pipe()
        spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
              pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as said:
            env["DISPLAY"] = ":" + said.readline().strip()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True).stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"], bus_pid = bus[0], int(bus[1])
        spawn(["openbox", "--sm-disable"])
        pids = {"bus daemon": bus_pid}
        if kind == "xembed":
            spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "96",
                   "--height", "24"])
            time.sleep(1)
        else:
            watcher = spawn(["status-notifier-watcher"])
            pids["watcher"] = watcher.pid
            ask = ["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                   "/StatusNotifierWatcher", "--method"]
            wait_for("the watcher", lambda: output(ask + ["org.freedesktop.DBus.Properties.Get",
                                                          "org.kde.StatusNotifierWatcher", "ProtocolVersion"]))
            output(ask + ["org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost",
                          "org.kde.StatusNotifierHost-bench"])
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
        program_proc = spawn([program], cwd=examples)
        pids["program"] = program_proc.pid
        window = wait_for("the main window", lambda: output(["xdotool", "search", "--onlyvisible", "--name",
                                                             "とことこべる"]).split())[0]
        time.sleep(2)
        shown = rates(pids, seconds)
        info = dict(line.strip().split(": ", 1) for line in output(["xwininfo", "-id", window]).splitlines()
                    if ": " in line)
        x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])

        def hidden_now():
            # A window just mapped may take its first click for activation.
            subprocess.run(["xdotool", "mousemove", str(x + HIDE_BUTTON[0]), str(y + HIDE_BUTTON[1]), "click",
                            "1"], env=env)
            time.sleep(1)
            return "IsViewable" not in output(["xwininfo", "-id", window])
        wait_for("the window to hide", hidden_now)
        time.sleep(2)
        hidden = rates(pids, seconds)
        return shown, hidden
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if "bus_pid" in locals():
            os.kill(bus_pid, 15)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("program", nargs="?", default=os.path.join(here, "..", "build", "tokotoko-bell"))
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "trayer", "status-notifier-watcher", "xdotool", "gdbus", "dbus-daemon"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (scripts/setup installs it)")
    print(f"wake-ups a second, over {args.seconds:g} s each")
    print(f"{'tray host':<20} {'process':<12} {'shown':>8} {'hidden':>8}")
    for kind in ("xembed", "sni"):
        with tempfile.TemporaryDirectory() as scratch:
            shown, hidden = run(os.path.abspath(args.program), kind, args.seconds, scratch)
        for name in shown:
            print(f"{kind:<20} {name:<12} {shown[name]:8.2f} {hidden[name]:8.2f}")


if __name__ == "__main__":
    main()
