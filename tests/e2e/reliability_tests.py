"""The real program's ways out and what it leaves behind, on the desktop of
desktop.py: the signals a session ends it with, an X server that cannot be
reached or goes away, and a whole run that writes no file. Run by
run-desktop-tests, whose first argument is the program under test.

The clock is faked inside the program itself (Desktop.spawn), so that the
signals sent to the process started reach the program."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from desktop import Desktop

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None

# What strace watches: every call that opens a file or makes, renames or
# removes one.
FILE_CALLS = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
              "truncate,link,linkat,symlink,symlinkat,mknod,mknodat")
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
CALL = re.compile(r"^(\w+)\((.*)\)\s+=\s+(-?\d+)")


def session_signals_default():
    """In the child: the signals a session sends act as they would on a
    desktop, whatever the test runner was started with."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


class ReliabilityOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.dir = tempfile.mkdtemp(prefix="tokotoko-e2e-")
        self.write("time.dat", b"07:45\r\n")
        self.write("trans.dat", "バス".encode("cp932") + b"\r\n")

    def tearDown(self):
        self.desktop.__exit__(None, None, None)
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def start(self, clock=None, prefix=(), env=None):
        """Starts the program in the lists' folder, at the faked `clock`
        ("@2026-12-15 07:34:55 x10") if one is given; `prefix` goes before
        it on the command line (a tracer)."""
        return self.desktop.spawn([*prefix, PROGRAM], clock, cwd=self.dir, env=env or self.desktop.env,
                                  stderr=subprocess.PIPE, preexec_fn=session_signals_default)

    def main_window(self):
        return self.desktop.wait_for(lambda: self.desktop.window("とことこべる"), "the main window")

    def tray_icon(self):
        """The program's icon in the tray host (XEmbed), or None."""
        found = re.search(r'(0x[0-9a-f]+) "tokotoko-bell": \("tokotoko-bell" "tokotoko-bell"\)', self.desktop.tree())
        return found and found.group(1)

    def hide_to_tray(self):
        # The hide button is the last stop of the main window's focus order.
        self.desktop.run(["xdotool", "windowactivate", "--sync", self.main_window()])
        self.desktop.run(["xdotool", "key", "Tab", "Tab", "Tab", "Tab", "space"])
        return self.desktop.wait_for(self.tray_icon, "the tray icon")

    def wait_alert(self):
        return self.desktop.wait_for(lambda: self.desktop.window("時間だよ"), "the alert", timeout=30)

    def error_box(self):
        self.desktop.wait_for(lambda: any("time.dat" in t for t in self.desktop.accessible_texts()), "the error box")

    def open_about_box(self, icon):
        self.desktop.run(["xdotool", "mousemove", "--window", icon, "10", "10", "click", "3"])
        # The menu has the keyboard: "b" is 「About(B)」.
        self.desktop.run(["xdotool", "sleep", "0.3", "key", "b"])
        return self.desktop.wait_for(lambda: self.desktop.window("あばうと"), "the about box")

    def test_the_session_signals_end_it_cleanly_whatever_is_open(self):
        # An exit code of 0 is WinMain's own: every loop ended and the exit
        # processing (the tray icon taken out, the windows destroyed) ran.
        cases = [
            ("SIGTERM", "the main window", True, None, self.main_window),
            ("SIGINT", "the alert, from the tray", True, "@2026-12-15 07:34:57",
             lambda: (self.hide_to_tray(), self.wait_alert())),
            ("SIGTERM", "the about box, from the tray menu", True, None,
             lambda: self.open_about_box(self.hide_to_tray())),
            ("SIGHUP", "the start-up error box", False, None, self.error_box),
        ]
        for name, state, time_dat, clock, bring_up in cases:
            with self.subTest(signal=name, state=state):
                if not time_dat:
                    os.remove(os.path.join(self.dir, "time.dat"))
                proc = self.start(clock)
                bring_up()
                proc.send_signal(getattr(signal, name))
                self.assertEqual(proc.wait(15), 0, proc.stderr.read().decode(errors="replace"))

    def test_a_lost_display_ends_it_with_one_line(self):
        proc = self.start("@2026-12-15 07:34:58")
        self.wait_alert()
        self.desktop.procs[0].kill()  # Xvfb
        self.assertNotEqual(proc.wait(15), 0)
        self.assertOneLine(proc.stderr.read().decode(errors="replace"))

    def test_an_unreachable_display_is_said_in_one_line(self):
        number = next(n for n in range(999, 2000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        proc = self.start(env=dict(self.desktop.env, DISPLAY=f":{number}"))
        self.assertEqual(proc.wait(15), 1)
        err = proc.stderr.read().decode(errors="replace")
        self.assertOneLine(err)
        self.assertIn(f"no display to open windows on (could not connect to display :{number})", err)

    def assertOneLine(self, text):
        # The sound library's complaints about a machine without a sound
        # card are not the program's.
        lines = [line for line in text.splitlines() if not line.startswith("ALSA lib ")]
        self.assertEqual(len(lines), 1, text)

    def test_a_whole_run_writes_nothing(self):
        # One trace file per thread, so that no call is split over lines.
        trace = os.path.join(self.dir, "trace")
        strace = ["strace", "-ff", "-qq", "-o", trace, "-e", f"trace={FILE_CALLS}"]
        tracer = self.start("@2026-12-15 07:34:55 x10", prefix=strace)
        # Start-up, hidden to the tray before the notice minute.
        self.hide_to_tray()
        # A whole alert: ten minutes of the program's clock.
        self.wait_alert()
        self.desktop.wait_for(lambda: "バスはでてしまいました" in self.desktop.accessible_texts(), "the departure",
                              timeout=120)
        self.desktop.run(["xdotool", "key", "Return"])
        self.desktop.wait_for(lambda: not self.desktop.window("時間だよ"), "the alert to close")
        # Acknowledged, it lives in the tray: the about box from the icon's
        # menu, closed with its button.
        self.open_about_box(self.desktop.wait_for(self.tray_icon, "the tray icon"))
        self.desktop.run(["xdotool", "key", "Return"])
        self.desktop.wait_for(lambda: not self.desktop.window("あばうと"), "the about box to close")
        # The program is the tracer's child.
        program = subprocess.run(["pgrep", "-P", str(tracer.pid)], capture_output=True, text=True).stdout.split()
        os.kill(int(program[0]), signal.SIGTERM)
        self.assertEqual(tracer.wait(20), 0)
        written = []
        for thread in glob.glob(trace + ".*"):
            with open(thread) as f:
                written += [line.strip() for line in f if self.writes(line) and not self.allowed(line)]
        self.assertEqual(written, [])

    @staticmethod
    def writes(line):
        """Whether a traced call made, changed or removed a file."""
        call = CALL.match(line)
        if not call or int(call.group(3)) < 0:
            return False
        name, args = call.group(1), call.group(2)
        return not name.startswith("open") or WRITE_FLAGS.search(args) is not None

    def allowed(self, line):
        """The toolkit's caches and runtime folders: fontconfig's font cache,
        the sound library's (libcanberra) cache of sound theme look-ups, Qt's
        runtime folder, the X and ICE sockets; and the faked clock's shared
        memory, which libfaketime makes before the program starts."""
        cache = os.environ.get("XDG_CACHE_HOME", os.path.join(os.path.expanduser("~"), ".cache"))
        places = (os.path.join(cache, "fontconfig") + "/", "/var/cache/fontconfig/",
                  os.path.join(cache, "event-sound-cache.tdb."), self.desktop.runtime + "/", "/tmp/runtime-",
                  "/tmp/.X11-unix/", "/tmp/.ICE-unix/")
        paths = re.findall(r'"([^"]*)"', line)
        return paths and all(p.startswith(places) or re.fullmatch(r"/dev/shm/(sem\.)?faketime_\w+|/dev/shm/sem\.\w{6}", p)
                             for p in paths)
