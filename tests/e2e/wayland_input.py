"""Real input on a KWin Wayland session, through KWin's fake-input protocol
(org_kde_kwin_fake_input), spoken on the Wayland socket directly: the
wire format is small (little-endian words; a message is the object id,
then its size and opcode, then the arguments, strings with their length
and padded to four bytes), and a client library would need building.

KWin takes the events as from a real pointer and keyboard once the
client has authenticated; with KWIN_WAYLAND_NO_PERMISSION_CHECKS set on
it, any client may."""

import os
import socket
import struct

# Linux input event codes (linux/input-event-codes.h), as the protocol wants.
BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}
KEYS = {"Return": 28, "Escape": 1, "space": 57, "Down": 108, "Up": 103, "Tab": 15, "Alt_L": 56, "o": 24, "b": 48,
        "a": 30, "F4": 62}

DISPLAY, REGISTRY = 1, 2
FAKE_INPUT = "org_kde_kwin_fake_input"
AUTHENTICATE, POINTER_BUTTON, POINTER_ABSOLUTE, KEYBOARD_KEY = 0, 2, 9, 10


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _fixed(value):
    return struct.pack("<i", int(round(value * 256)))


class FakeInput:
    def __init__(self, runtime, socket_name):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(runtime, socket_name))
        self.next_id = 3
        self._send(DISPLAY, 1, struct.pack("<I", REGISTRY))  # wl_display.get_registry
        globals_ = self._roundtrip()
        if FAKE_INPUT not in globals_:
            raise RuntimeError(f"the compositor offers no {FAKE_INPUT}: {sorted(globals_)}")
        name, version = globals_[FAKE_INPUT]
        self.fake = self._new_id()
        self._send(REGISTRY, 0, struct.pack("<I", name) + _string(FAKE_INPUT)
                   + struct.pack("<II", min(version, 4), self.fake))
        self._send(self.fake, AUTHENTICATE, _string("tokotoko-bell tests") + _string("end-to-end tests"))
        self._roundtrip()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args)

    def _roundtrip(self):
        """wl_display.sync and the events up to its callback: the globals
        the registry announced meanwhile, {interface: (name, version)}."""
        callback = self._new_id()
        self._send(DISPLAY, 0, struct.pack("<I", callback))
        found, data = {}, b""
        while True:
            while len(data) < 8:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise RuntimeError("the compositor closed the connection")
                data += chunk
            obj, word = struct.unpack("<II", data[:8])
            size, opcode = word >> 16, word & 0xFFFF
            while len(data) < size:
                data += self.sock.recv(65536)
            body, data = data[8:size], data[size:]
            if obj == REGISTRY and opcode == 0:
                name, length = struct.unpack("<II", body[:8])
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack("<I", body[8 + length + (-length % 4):][:4])
                found[interface] = (name, version)
            elif obj == DISPLAY and opcode == 0:
                raise RuntimeError(f"Wayland protocol error: {body!r}")
            elif obj == callback:
                return found

    def move(self, x, y):
        self._send(self.fake, POINTER_ABSOLUTE, _fixed(x) + _fixed(y))
        self._roundtrip()

    def button(self, name, pressed):
        self._send(self.fake, POINTER_BUTTON, struct.pack("<II", BUTTONS[name], int(pressed)))
        self._roundtrip()

    def key(self, name, pressed):
        self._send(self.fake, KEYBOARD_KEY, struct.pack("<II", KEYS[name], int(pressed)))
        self._roundtrip()

    def close(self):
        self.sock.close()
