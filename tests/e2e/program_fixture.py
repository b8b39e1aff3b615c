"""What the end-to-end cases of the real program start from: a desktop of
their own, a list folder with one departure (07:45) and one vehicle, and
the program started there."""

import os
import shutil
import subprocess
import tempfile

BUS = "バス".encode("cp932")
MAIN = "とことこべる"


class ProgramFixture:
    PROGRAM = None
    SHOTS = None

    def new_desktop(self):
        """The desktop the cases run on, not yet entered."""
        raise NotImplementedError

    def setUp(self):
        self.desktop = self.new_desktop().__enter__()
        self.dir = tempfile.mkdtemp(prefix="tokotoko-e2e-")
        with open(os.path.join(self.dir, "time.dat"), "wb") as f:
            f.write(b"07:45\r\n")
        with open(os.path.join(self.dir, "trans.dat"), "wb") as f:
            f.write(BUS + b"\r\n")

    def tearDown(self):
        self.desktop.__exit__(None, None, None)
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, clock=None):
        self.proc = self.desktop.spawn([self.PROGRAM], clock, cwd=self.dir, stderr=subprocess.PIPE)
        self.main = self.desktop.wait_for(lambda: self.desktop.window(MAIN), "the main window")
        return self.main
