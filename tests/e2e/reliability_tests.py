"""The real program's ways out and what it leaves behind, on the desktop of
desktop.py: the signals a session ends it with, an X server that cannot be
reached or goes away, and a whole run that writes no file. Run by
run-desktop-tests, whose first argument is the program under test.

The clock is faked inside the program itself (Desktop.spawn), so that the
signals sent to the process started reach the program."""

import calendar
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from desktop import Desktop

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None

# What strace watches: every call that opens a file or makes, renames or
# removes one.
FILE_CALLS = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
              "truncate,link,linkat,symlink,symlinkat,mknod,mknodat")
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
CALL = re.compile(r"^(\w+)\((.*)\)\s+=\s+(-?\d+)")
# Paths a write to makes no file: libfaketime's shared memory and
# semaphores, and a thread's name in /proc.
NOT_FILES = re.compile(r"/dev/shm/(sem\.)?faketime_\w+|/dev/shm/sem\.\w{6}"
                       r"|/proc/(self|thread-self|\d+)(/task/\d+)?/comm")


# Connects to the one-copy socket (argv[1]) again and again for argv[2]
# seconds, and prints how often it did.
FLOOD = """
import socket, sys, time
end = time.monotonic() + float(sys.argv[2])
count = 0
while time.monotonic() < end:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(sys.argv[1])
        count += 1
    except OSError:
        pass
    s.close()
print(count)
"""


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:")) / 1024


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

    # The clock moved as a laptop's moves, through libfaketime's timestamp
    # file: it stands still at what the file says.

    def start_with_clock(self, when):
        self.clock = os.path.join(self.dir, "clock")
        self.set_clock(when)
        return self.desktop.spawn_with_clock_file([PROGRAM], self.clock, cwd=self.dir, stderr=subprocess.PIPE,
                                                  preexec_fn=session_signals_default)

    def set_clock(self, when):
        with open(self.clock + ".new", "w") as f:
            f.write(when + "\n")
        os.replace(self.clock + ".new", self.clock)

    def test_answered_then_asleep_past_the_departure_the_alert_comes_the_next_day(self):
        d = self.desktop
        self.start_with_clock("2026-12-15 07:34:50")
        self.hide_to_tray()
        self.set_clock("2026-12-15 07:35:00")
        self.wait_alert()
        d.key_to_modal("Return")
        d.wait_for(lambda: not d.window("時間だよ"), "the alert to close")
        # Asleep until the next morning, before the notice minute: the
        # first ticks after waking find the departure gone.
        self.set_clock("2026-12-16 07:30:00")
        d.wait_for(lambda: "現在07:30です" in d.accessible_texts(), "the clock line after waking")
        time.sleep(3.5)
        self.assertIsNone(d.window("時間だよ"))
        self.set_clock("2026-12-16 07:35:00")
        self.wait_alert()
        self.assertIn("あと10分でバスがでるよ", d.accessible_texts())
        # Asleep again with the alert open, past the departure: it says so.
        self.set_clock("2026-12-17 07:20:00")
        d.wait_for(lambda: "バスはでてしまいました" in d.accessible_texts(), "the departure reported after the sleep")

    def test_woken_inside_the_countdown_the_alert_opens_with_the_minutes_left(self):
        d = self.desktop
        self.start_with_clock("2026-12-15 07:30:00")
        self.hide_to_tray()
        # Asleep from 07:30 to 07:38, over the notice minute.
        self.set_clock("2026-12-15 07:38:00")
        self.wait_alert()
        d.wait_for(lambda: "あと7分でバスがでるよ" in d.accessible_texts(), "the minutes truly left")

    # The nights summer time begins and ends, in the zone of the program's
    # own TZ; the clock is set as an offset from the real one, since a wall
    # time of the hour that repeats names two instants.

    def start_in_zone(self, zone, utc):
        self.clock = os.path.join(self.dir, "clock")
        self.set_clock_utc(utc)
        return self.desktop.spawn_with_clock_file([PROGRAM], self.clock, cwd=self.dir, stderr=subprocess.PIPE,
                                                  env=dict(self.desktop.env, TZ=zone),
                                                  preexec_fn=session_signals_default)

    def set_clock_utc(self, utc):
        """The clock to `utc` ("2027-10-31 00:19:50"), running on from there."""
        target = calendar.timegm(time.strptime(utc, "%Y-%m-%d %H:%M:%S"))
        with open(self.clock + ".new", "w") as f:
            f.write("%+d\n" % round(target - time.time()))
        os.replace(self.clock + ".new", self.clock)

    def test_the_spring_night_counts_real_minutes_over_the_skipped_hour(self):
        d = self.desktop
        self.write("time.dat", b"03:05\r\n")
        self.start_in_zone("Europe/Berlin", "2027-03-28 00:54:50")  # 01:54:50 CET
        self.wait_alert()
        d.wait_for(lambda: "あと10分でバスがでるよ" in d.accessible_texts(), "ten real minutes before 03:05 CEST")
        self.assertIn("現在01:55です", d.accessible_texts())
        self.set_clock_utc("2027-03-28 00:59:50")
        d.wait_for(lambda: "あと5分でバスがでるよ" in d.accessible_texts() and "現在03:00です" in d.accessible_texts(),
                   "five minutes left at 03:00 CEST")

    def test_the_autumn_night_alerts_an_answered_departure_once(self):
        d = self.desktop
        for zone, departure, first_notice, again, next_day in (
                ("Europe/Berlin", b"02:30", "2027-10-31 00:19:50", "2027-10-31 01:19:50", "2027-11-01 01:19:50"),
                ("America/New_York", b"01:30", "2027-11-07 05:19:50", "2027-11-07 06:19:50", "2027-11-08 06:19:50")):
            with self.subTest(zone):
                self.write("time.dat", departure + b"\r\n")
                proc = self.start_in_zone(zone, first_notice)
                self.wait_alert()
                d.wait_for(lambda: "あと10分でバスがでるよ" in d.accessible_texts(), "the alert in summer time")
                time.sleep(1.2)
                d.key_to_modal("Return")
                d.wait_for(lambda: not d.window("時間だよ"), "the alert to close")
                # The clock repeats the hour: the notice minute shows again.
                self.set_clock_utc(again)
                shown = "現在%s:20です" % departure[:2].decode()
                d.wait_for(lambda: shown in d.accessible_texts(), "the repeated notice minute")
                time.sleep(3.5)
                self.assertIsNone(d.window("時間だよ"))
                # The next day's comes as ever.
                self.set_clock_utc(next_day)
                self.wait_alert()
                proc.terminate()
                self.assertEqual(proc.wait(15), 0)
                d.wait_for(lambda: not d.window("とことこべる"), "the windows to go")

    def test_a_flood_of_starts_delays_no_alert(self):
        d = self.desktop
        proc = self.start_with_clock("2026-12-15 07:34:40")
        self.hide_to_tray()
        socket_path = next(os.path.join(d.runtime, e) for e in os.listdir(d.runtime) if e.endswith(".socket"))
        # Another program of the user connecting as fast as it can.
        flood = subprocess.Popen([sys.executable, "-c", FLOOD, socket_path, "12"], stdout=subprocess.PIPE, text=True)
        try:
            time.sleep(2)
            before = resident_mib(proc.pid)
            self.set_clock("2026-12-15 07:35:00")
            # The tick after the notice minute comes within three seconds.
            d.wait_for(lambda: d.window("時間だよ"), "the alert during the flood", timeout=8)
            self.assertIsNone(flood.poll(), "the flood ended before the alert opened")
            flood.wait(30)
            connections = int(flood.stdout.read())
            self.assertGreater(connections, 20000)
            self.assertLess(resident_mib(proc.pid) - before, 30)
            self.assertIn("あと10分でバスがでるよ", d.accessible_texts())
        finally:
            if flood.poll() is None:
                flood.kill()
                flood.wait()

    def test_a_key_typed_as_the_alert_opens_does_not_answer_it(self):
        d = self.desktop
        self.start_with_clock("2026-12-15 07:34:50")
        self.hide_to_tray()
        # Typing Return into whatever has the keyboard, from before the
        # alert opens until it is on the screen.
        self.set_clock("2026-12-15 07:35:00")
        typed = 0
        while not d.window("時間だよ"):
            d.run(["xdotool", "key", "Return"])
            typed += 1
            self.assertLess(typed, 400, "no alert")
        alert = d.window("時間だよ")
        d.wait_for(lambda: d.run(["xdotool", "getwindowfocus"]).strip() == alert, "the alert to take the keyboard")
        d.run(["xdotool", "key", "Return", "space"])
        time.sleep(0.5)
        self.assertEqual(d.window("時間だよ"), alert)
        # A moment later, a key answers it.
        d.key_to_modal("space")
        d.wait_for(lambda: not d.window("時間だよ"), "the alert to close")

    def test_a_runtime_folder_that_cannot_hold_the_lock_still_gives_a_window(self):
        folder = os.stat(self.dir)
        name = f"tokotoko-bell-{folder.st_dev}-{folder.st_ino}"
        deep = os.path.join(self.desktop.runtime, "d" * 100, "e" * 100)
        cases = [
            ("lock path a folder", lambda: os.mkdir(os.path.join(self.desktop.runtime, name + ".lock")), None, False),
            ("lock path a dangling link",
             lambda: os.symlink("/nonexistent/lock", os.path.join(self.desktop.runtime, name + ".lock")), None, False),
            ("socket path a folder", lambda: os.mkdir(os.path.join(self.desktop.runtime, name + ".socket")), None,
             False),
            ("runtime folder too deep for a socket", lambda: os.makedirs(deep), deep, True),
        ]
        for what, spoil, runtime, one_copy in cases:
            with self.subTest(what):
                spoil()
                env = dict(self.desktop.env, XDG_RUNTIME_DIR=runtime or self.desktop.runtime)
                proc = self.start(env=env)
                self.main_window()
                if one_copy:
                    # Started again in the folder: the running copy answers.
                    again = self.start(env=env)
                    self.assertEqual(again.wait(15), 0)
                else:
                    # A second start runs as well: no copy can be found.
                    again = self.start(env=env)
                    self.desktop.wait_for(lambda: len(self.desktop.run(
                        ["xdotool", "search", "--onlyvisible", "--name", "^とことこべる$"]).split()) == 2,
                        "a second main window")
                    again.terminate()
                    self.assertEqual(again.wait(15), 0)
                proc.terminate()
                self.assertEqual(proc.wait(15), 0)
                err = proc.stderr.read().decode(errors="replace")
                if one_copy:
                    self.assertNotIn("tokotoko-bell:", err)
                else:
                    self.assertOneLine(err)
                    self.assertIn("running without looking for a copy already running here", err)
                self.desktop.wait_for(lambda: not self.desktop.window("とことこべる"), "the windows to go")
                for entry in os.listdir(self.desktop.runtime):
                    if entry.startswith("tokotoko-bell-") or entry == "d" * 100:
                        path = os.path.join(self.desktop.runtime, entry)
                        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)

    def test_the_lock_and_socket_go_with_the_program(self):
        proc = self.start()
        self.main_window()
        held = [e for e in os.listdir(self.desktop.runtime) if e.startswith("tokotoko-bell-")]
        self.assertEqual(sorted(e.rsplit(".", 1)[1] for e in held), ["lock", "socket"])
        proc.terminate()
        self.assertEqual(proc.wait(15), 0)
        self.assertEqual([e for e in os.listdir(self.desktop.runtime) if e.startswith("tokotoko-bell-")], [])

    def test_utf16_lists_as_notepad_saves_them(self):
        for bom, codec in ((b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
            with self.subTest(codec):
                self.write("time.dat", bom + "07:45\r\n08:10\r\n".encode(codec))
                self.write("trans.dat", bom + "バス\r\n電車\r\n".encode(codec))
                proc = self.start()
                self.main_window()
                self.desktop.wait_for(lambda: "今日は07:45発のバスに乗ろう" in self.desktop.accessible_texts(),
                                      "the trip line from the UTF-16 lists")
                proc.terminate()
                self.assertEqual(proc.wait(15), 0)
                self.desktop.wait_for(lambda: not self.desktop.window("とことこべる"), "the window to go")

    def test_a_lost_display_ends_it_with_one_line_and_leaves_nothing(self):
        proc = self.start("@2026-12-15 07:34:58")
        self.wait_alert()
        self.desktop.procs[0].kill()  # Xvfb
        self.assertNotEqual(proc.wait(15), 0)
        self.assertOneLine(proc.stderr.read().decode(errors="replace"))
        self.assertEqual([e for e in os.listdir(self.desktop.runtime) if e.startswith("tokotoko-bell-")], [])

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
        # Three seconds of real time before the notice minute: under strace the
        # window may take a while, and the hide must come before the alert.
        tracer = self.start("@2026-12-15 07:34:30 x10", prefix=strace)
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
        self.desktop.key_to_modal("Return")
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
        runtime folder, the X and ICE sockets; the faked clock's shared
        memory, which libfaketime makes before the program starts; and a
        thread's name, which threads (PipeWire's ALSA plugin's, at the first
        beep) set by writing /proc/self/task/N/comm: a setting of the
        kernel's, no file."""
        cache = os.environ.get("XDG_CACHE_HOME", os.path.join(os.path.expanduser("~"), ".cache"))
        places = (os.path.join(cache, "fontconfig") + "/", "/var/cache/fontconfig/",
                  os.path.join(cache, "event-sound-cache.tdb."), self.desktop.runtime + "/", "/tmp/runtime-",
                  "/tmp/.X11-unix/", "/tmp/.ICE-unix/")
        paths = re.findall(r'"([^"]*)"', line)
        return paths and all(p.startswith(places) or re.fullmatch(NOT_FILES, p) for p in paths)
