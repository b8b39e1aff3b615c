#!/usr/bin/python3
"""The program as a user installs it: the Debian package built from the
source package (package_tests.py), unpacked into a throwaway root, its
files checked with the desktop's own validators, then the installed
program started from its desktop entry on a virtual X desktop (see
desktop.py), by the entry's Exec line and by the launchers gtk-launch and
dex, and asked for its version and usage.

Usage: install_tests.py PACKAGE_DIR VERSION"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PACKAGES = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "package")
VERSION = sys.argv[2] if len(sys.argv) > 2 else None
TITLE = "とことこべる"

# The standard 16 colours the icon's picture names by hexadecimal digit.
PALETTE = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]


def setUpModule():
    """Unpacks the package into a scratch directory."""
    global WORK, DEB, ROOT
    WORK = tempfile.mkdtemp(prefix="tokotoko-install-")
    [DEB] = [os.path.join(PACKAGES, f) for f in os.listdir(PACKAGES)
             if f.startswith("tokotoko-bell_") and f.endswith(".deb")]
    ROOT = os.path.join(WORK, "root")
    subprocess.run(["dpkg-deb", "-x", DEB, ROOT], check=True)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def installed(path):
    return os.path.join(ROOT, path.lstrip("/"))


def read_entry(path):
    """The [Desktop Entry] group of a desktop file: key -> raw value."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def exec_argv(value):
    """An Exec value as a launcher splits it: the desktop entry's string
    escapes first, then the Exec key's own quoting, where a double-quoted
    argument takes \\", \\`, \\$ and \\\\ as escapes."""
    text, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1])
            i += 2
        else:
            text += value[i]
            i += 1
    argv, word, quoted, started, i = [], "", False, False, 0
    while i < len(text):
        c = text[i]
        if quoted and c == "\\" and text[i + 1:i + 2] in ('"', "`", "$", "\\"):
            word += text[i + 1]
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                argv.append(word)
            word, started = "", False
        else:
            word, started = word + c, True
        i += 1
    if quoted:
        raise ValueError("unclosed quote in " + value)
    if started:
        argv.append(word)
    return argv


def read_png(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without
    interlacing, every chunk's CRC checked."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks = 8, {}
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"{path}: bad CRC of {kind}"
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 6, 0), path
    raw = zlib.decompress(chunks[b"IDAT"])  # checks the Adler-32 too
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, f"{path}: row {y} is filtered"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def picture():
    """The icon's picture: 16 rows of RGBA tuples."""
    with open(os.path.join(SOURCE, "data", "icons", "tokotoko-bell.txt")) as f:
        lines = [line for line in f.read().splitlines() if line and not line.startswith("#")]
    return [[(0, 0, 0, 0) if c == "." else tuple(PALETTE[int(c, 16)].to_bytes(3, "big")) + (255,) for c in line]
            for line in lines]


class InstalledFiles(unittest.TestCase):
    def test_package_lists_its_files_and_the_libraries_it_needs(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], check=True, capture_output=True, text=True).stdout
        files = sorted(line.split()[5][1:] for line in listing.splitlines() if not line.startswith("d"))
        icons = [f"/usr/share/icons/hicolor/{n}x{n}/apps/tokotoko-bell.png" for n in (16, 32, 48, 64, 128, 256)]
        self.assertEqual(files, sorted([
            "/usr/bin/tokotoko-bell",
            "/usr/bin/tokotoko-bell-launch",
            "/usr/share/applications/tokotoko-bell.desktop",
            "/usr/share/doc/tokotoko-bell/README.md.gz",
            "/usr/share/doc/tokotoko-bell/changelog.gz",
            "/usr/share/doc/tokotoko-bell/copyright",
            "/usr/share/tokotoko-bell/examples/time.dat",
            "/usr/share/tokotoko-bell/examples/trans.dat",
            *icons,
            "/usr/share/icons/hicolor/scalable/apps/tokotoko-bell.svg",
            "/usr/share/man/man1/tokotoko-bell.1.gz",
            "/usr/share/man/man1/tokotoko-bell-launch.1.gz",
            "/usr/share/metainfo/io.github.tokotoko_bell.metainfo.xml",
        ]))
        self.assertEqual(os.readlink(installed("/usr/share/man/man1/tokotoko-bell-launch.1.gz")), "tokotoko-bell.1.gz")
        # Built hardened, and stripped.
        program = installed("/usr/bin/tokotoko-bell")
        headers = subprocess.run(["readelf", "-d", "-S", "--dyn-syms", "-W", program], check=True,
                                 capture_output=True, text=True).stdout
        self.assertRegex(headers, r"\(FLAGS\)\s+BIND_NOW")
        self.assertIn("__stack_chk_fail", headers)
        self.assertRegex(headers, r"__\w+_chk\b")  # _FORTIFY_SOURCE's checked calls
        self.assertNotIn(".comment", headers)
        self.assertNotIn(".debug_info", headers)
        def field(name):
            return subprocess.run(["dpkg-deb", "-f", DEB, name], check=True, capture_output=True,
                                  text=True).stdout.strip()

        self.assertEqual(field("Package"), "tokotoko-bell")
        self.assertEqual(field("Version"), VERSION)
        depends = [alternative.split()[0] for alternative in field("Depends").split(", ")]
        # Found by dpkg-shlibdeps in the program; the sound library and the X11
        # and Wayland plugins, which it loads.
        for package in ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libcanberra0",
                        "qt6-qpa-plugins", "qt6-wayland"):
            self.assertIn(package, depends)
        # Installing runs nothing.
        control = subprocess.run(["dpkg-deb", "-I", DEB], check=True, capture_output=True, text=True).stdout
        for name in ("preinst", "postinst", "prerm", "postrm"):
            self.assertNotIn(name, control)
        for name in ("time.dat", "trans.dat"):
            with open(installed(f"/usr/share/tokotoko-bell/examples/{name}"), "rb") as a, \
                    open(os.path.join(SOURCE, "examples", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_desktop_entry_metainfo_and_manual_pass_their_validators(self):
        entry_path = installed("/usr/share/applications/tokotoko-bell.desktop")
        for argv in (["desktop-file-validate", entry_path],
                     ["appstreamcli", "validate", "--no-net", "--pedantic",
                      installed("/usr/share/metainfo/io.github.tokotoko_bell.metainfo.xml")]):
            r = subprocess.run(argv, capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertNotRegex(r.stdout + r.stderr, r"(?m)^[EWIP]: |warning|error", argv[0])
        # In a UTF-8 locale, as lintian reads manual pages: the Japanese
        # texts cannot be shown in plain ASCII.
        r = subprocess.run(["man", "--warnings", "-l", installed("/usr/share/man/man1/tokotoko-bell.1.gz")],
                           capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertIn("ﾌｧｲﾙ time.dat は開けません", r.stdout)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "THE LIST FILES", "THE TRAY", "EXIT STATUS",
                        "ENVIRONMENT", "FILES"):
            self.assertRegex(r.stdout, f"(?m)^{section}$")

        entry = read_entry(entry_path)
        self.assertEqual(entry["Name"], TITLE)
        self.assertIn("Name[en]", entry)
        self.assertIn("Comment", entry)
        self.assertEqual(entry["Categories"], "Utility;Clock;")
        self.assertEqual(entry["Icon"], "tokotoko-bell")
        with open(installed("/usr/share/metainfo/io.github.tokotoko_bell.metainfo.xml"), encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn('<launchable type="desktop-id">tokotoko-bell.desktop</launchable>', metainfo)
        self.assertEqual(re.findall(r'<release version="([^"]+)"', metainfo)[0], VERSION)
        self.assertIn("<project_license>MIT</project_license>", metainfo)
        self.assertRegex(r.stdout, rf"tokotoko-bell {re.escape(VERSION)}")  # the manual's version
        for shot in ("main-window.png", "alert.png", "alert-departed.png"):
            self.assertIn("/" + shot + "</image>", metainfo)
            self.assertTrue(os.path.exists(os.path.join(SOURCE, "docs", shot)), shot)

    def test_icons_are_the_picture_in_every_size(self):
        figure = picture()
        theme = installed("/usr/share/icons/hicolor")
        sizes = sorted(int(d.split("x")[0]) for d in os.listdir(theme) if d != "scalable")
        self.assertEqual(sizes, [16, 32, 48, 64, 128, 256])
        for side in sizes:
            path = os.path.join(theme, f"{side}x{side}", "apps", "tokotoko-bell.png")
            width, height, rows = read_png(path)
            self.assertEqual((width, height), (side, side))
            scale = side // 16
            expected = [[figure[y // scale][x // scale] for x in range(side)] for y in range(side)]
            self.assertTrue(rows == expected, f"{side} px differs from the picture")
            # An independent reader agrees.
            r = subprocess.run(["identify", "-format", "%w %h %[channels]", path], capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, f"{side} {side} srgba", ""))
        with open(os.path.join(theme, "scalable", "apps", "tokotoko-bell.svg"), "rb") as a, \
                open(os.path.join(SOURCE, "data", "icons", "tokotoko-bell.svg"), "rb") as b:
            self.assertEqual(a.read(), b.read())


class StartedFromTheMenu(unittest.TestCase):
    """The installed program, started as a desktop starts its entry."""

    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.home = tempfile.mkdtemp(prefix="tokotoko-home-")
        self.argv = exec_argv(read_entry(installed("/usr/share/applications/tokotoko-bell.desktop"))["Exec"])
        self.env = dict(self.desktop.env, HOME=self.home,
                        PATH=installed("/usr/bin") + os.pathsep + os.environ["PATH"])
        self.env.pop("XDG_CONFIG_HOME", None)

    def tearDown(self):
        self.desktop.__exit__(None, None, None)
        shutil.rmtree(self.home, ignore_errors=True)

    def lists(self, folder):
        os.makedirs(folder)
        with open(os.path.join(folder, "time.dat"), "wb") as f:
            f.write(b"07:45\r\n")
        with open(os.path.join(folder, "trans.dat"), "wb") as f:
            f.write("バス".encode("cp932") + b"\r\n")
        return folder

    def start(self, **env):
        return self.desktop.spawn(self.argv, env=dict(self.env, **env))

    def windows(self):
        return self.desktop.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"]).split()

    def active(self):
        return self.desktop.run(["xdotool", "getactivewindow"]).strip()

    def in_taskbar(self, wid):
        return "_NET_WM_STATE_SKIP_TASKBAR" not in self.desktop.run(["xprop", "-id", wid, "_NET_WM_STATE"])

    def started_again_and_ended(self):
        again = subprocess.run(self.argv, env=self.env, capture_output=True, text=True, timeout=20)
        self.assertEqual(again.returncode, 0, again.stderr)

    def test_one_copy_per_list_folder(self):
        folder = self.lists(os.path.join(self.home, ".config", "tokotoko-bell"))
        first = self.start()
        [wid] = self.desktop.wait_for(self.windows, "the main window")
        # The installed program, in the list folder, which it left as it was.
        self.assertEqual(os.readlink(f"/proc/{first.pid}/exe"), installed("/usr/bin/tokotoko-bell"))
        self.assertEqual(os.readlink(f"/proc/{first.pid}/cwd"), folder)
        self.assertEqual(sorted(os.listdir(folder)), ["time.dat", "trans.dat"])

        # Another list folder runs a copy of its own, in front.
        other_config = os.path.join(self.home, "other")
        other_folder = self.lists(os.path.join(other_config, "tokotoko-bell"))
        second = self.start(XDG_CONFIG_HOME=other_config)
        wids = self.desktop.wait_for(lambda: len(w := self.windows()) == 2 and w, "the second copy's window")
        [other] = [w for w in wids if w != wid]
        self.desktop.wait_for(lambda: self.active() == other, "the second copy in front")
        self.assertEqual(os.readlink(f"/proc/{second.pid}/cwd"), other_folder)

        # Again in the first folder: that start ends, and the first copy's
        # window comes to the front.
        self.started_again_and_ended()
        self.desktop.wait_for(lambda: self.active() == wid, "the first copy in front")
        self.assertEqual(sorted(self.windows()), sorted(wids))

        # Hidden in the tray, and started again: the window comes back with
        # its taskbar button.
        self.desktop.click_control(TITLE, "push button", "隠", pid=first.pid)
        self.desktop.wait_for(lambda: wid not in self.windows(), "the window to go to the tray")
        self.started_again_and_ended()
        self.desktop.wait_for(lambda: wid in self.windows(), "the window back from the tray")
        self.desktop.wait_for(lambda: self.in_taskbar(wid), "the taskbar button")
        self.assertEqual(sorted(self.windows()), sorted(wids))
        self.assertIsNone(first.poll())
        self.assertIsNone(second.poll())

    def program_processes(self):
        """The pids of the installed program (this module's own root)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == installed("/usr/bin/tokotoko-bell"):
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def end_programs(self):
        for pid in self.program_processes():
            os.kill(pid, signal.SIGTERM)
        self.desktop.wait_for(lambda: not self.program_processes(), "the programs' end")

    def test_the_first_start_by_any_launcher_makes_the_list_folder_with_the_examples(self):
        entry = installed("/usr/share/applications/tokotoko-bell.desktop")
        examples = installed("/usr/share/tokotoko-bell/examples")
        self.addCleanup(self.end_programs)
        for launcher in ("gtk-launch", "dex", "dex -a"):
            with self.subTest(launcher):
                home = tempfile.mkdtemp(dir=self.home)
                env = dict(self.env, HOME=home, XDG_DATA_DIRS=installed("/usr/share"),
                           XDG_CONFIG_DIRS=tempfile.mkdtemp(dir=self.home))
                if launcher == "gtk-launch":
                    argv = ["gtk-launch", "tokotoko-bell"]
                elif launcher == "dex":
                    argv = ["dex", entry]
                else:
                    # The user's autostart copy of the entry, as the README says.
                    os.makedirs(os.path.join(home, ".config", "autostart"))
                    shutil.copy(entry, os.path.join(home, ".config", "autostart"))
                    argv = ["dex", "-a"]
                # The program keeps what it inherits open: its output goes to
                # a file, not to a pipe that would be read to its end.
                with tempfile.TemporaryFile() as out:
                    ran = subprocess.run(argv, env=env, stdout=out, stderr=subprocess.STDOUT, timeout=30)
                    out.seek(0)
                    self.assertEqual(ran.returncode, 0, out.read().decode(errors="replace"))
                folder = os.path.join(home, ".config", "tokotoko-bell")
                [pid] = self.desktop.wait_for(lambda: self.program_processes(), "the program")
                self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), folder)
                self.desktop.wait_for(self.windows, "the main window")
                self.desktop.wait_for(lambda: "今日は07:45発のバスに乗ろう" in self.desktop.accessible_texts(),
                                      "the example lists in the window")
                self.assertEqual(sorted(os.listdir(folder)), ["time.dat", "trans.dat"])
                for name in ("time.dat", "trans.dat"):
                    with open(os.path.join(folder, name), "rb") as a, open(os.path.join(examples, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)
                self.assertEqual(sorted(os.listdir(os.path.dirname(folder))),
                                 ["autostart", "tokotoko-bell"] if launcher == "dex -a" else ["tokotoko-bell"])
                self.end_programs()

    def test_where_the_list_folder_cannot_be_made_the_program_starts_in_home_and_explains(self):
        # The configuration folder is a file: nothing can be made in it.
        blocked = os.path.join(self.home, "config")
        open(blocked, "w").close()
        proc = self.start(XDG_CONFIG_HOME=blocked)
        self.desktop.wait_for(self.windows, "the error box")
        self.assertEqual(os.readlink(f"/proc/{proc.pid}/cwd"), self.home)
        self.desktop.wait_for(lambda: "ﾌｧｲﾙ time.dat は開けません." in self.desktop.accessible_texts(),
                              "the error text")
        # The program itself writes nothing (the toolkit's caches aside).
        self.assertEqual(sorted(set(os.listdir(self.home)) - {".cache"}), ["config"])


class AskedOnTheCommandLine(unittest.TestCase):
    def test_help_and_version_answer_without_a_window_and_other_arguments_are_ignored(self):
        program = installed("/usr/bin/tokotoko-bell")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

        def run(*args):
            r = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=20)
            return r.returncode, r.stdout, r.stderr

        # No display is needed to answer.
        self.assertEqual(run("--version"), (0, f"tokotoko-bell {VERSION}\n", ""))
        status, usage, errors = run("--help")
        self.assertEqual((status, errors), (0, ""))
        self.assertTrue(usage.startswith("Usage: tokotoko-bell [--help | --version]\n"), usage)
        self.assertIn("man tokotoko-bell", usage)
        # Where it says its examples and README are, the package put them.
        for folder in ("/usr/share/tokotoko-bell/examples/", "/usr/share/doc/tokotoko-bell/"):
            self.assertIn(folder, usage)
            self.assertTrue(os.path.isdir(installed(folder)), folder)
        # Anything else starts the program, which here finds no display.
        for args in (["--versions"], ["-h"], ["list", "--help"], [""]):
            status, out, errors = run(*args)
            self.assertEqual((status, out), (1, ""), args)
            self.assertIn("display", errors)


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
