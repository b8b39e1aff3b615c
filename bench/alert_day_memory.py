#!/usr/bin/env python3
"""The real program's memory across a whole day with its alert open.

Starts the program on a private 1920 x 1080 Xvfb (no window manager) with
its clock faked and sped up, and a list whose bus leaves at 07:45: the
alert opens at 07:30 (15 minutes' notice), flashes until the departure,
turns navy, and is left open for the rest of a simulated day. The
process's private dirty memory (its heap and every other private page it
has written) is read from /proc a minute after the alert opened, every
five simulated minutes until 08:00, then every simulated hour, and printed
with its change from the first reading.

Run: bench/alert_day_memory.py [build/tokotoko-bell] [--speed 240] [--hours 24]
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
import time


def private_dirty_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    raise RuntimeError("no Private_Dirty in smaps_rollup")


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("program", nargs="?", default=os.path.join(here, "..", "build", "tokotoko-bell"))
    parser.add_argument("--speed", type=int, default=240, help="simulated seconds per real second")
    parser.add_argument("--hours", type=int, default=24)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        lists = os.path.join(scratch, "lists")
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(lists)
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(lists, "time.dat"), "wb") as f:
            f.write(b"07:45\r\n")
        with open(os.path.join(lists, "trans.dat"), "wb") as f:
            f.write("バス\r\n".encode("cp932"))
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                   "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        # The clock is faked inside the program itself, so that the process
        # measured is the program's; file times are left alone, or fontconfig
        # would find its caches stale and scan every font.
        libfaketime = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")[0]
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1",
                   LD_PRELOAD=libfaketime, FAKETIME=f"@2026-12-15 07:28:30 x{args.speed}", NO_FAKE_STAT="1")
        env.pop("QT_QPA_PLATFORM", None)
        errors = open(os.path.join(scratch, "errors"), "w+")
        program = subprocess.Popen([os.path.abspath(args.program)], cwd=lists, env=env,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        try:
            started = time.monotonic()
            # Simulated seconds from the start (07:28:30): the alert opens at
            # 07:30 and is read first at 07:31.
            readings = [150 + 300 * k for k in range(7)] + [1950 + 3600 * h for h in range(1, args.hours + 1)]
            first = peak = None
            print(f"{'time':>5} {'private dirty':>14} {'change':>10}")
            for at in readings:
                time.sleep(max(0.0, started + at / args.speed - time.monotonic()))
                if program.poll() is not None:
                    errors.seek(0)
                    sys.exit(f"the program ended with {program.returncode}:\n{errors.read()[-2000:]}")
                now = private_dirty_kib(program.pid)
                first = now if first is None else first
                peak = max(peak or 0, abs(now - first))
                clock = 7 * 3600 + 28 * 60 + 30 + at
                print(f"{clock // 3600 % 24:02}:{clock // 60 % 60:02} {now:>10} KiB {now - first:>+6} KiB", flush=True)
            print(f"largest change from the first reading: {peak} KiB ({peak / 1024:.2f} MiB)")
        finally:
            program.terminate()
            program.wait()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
