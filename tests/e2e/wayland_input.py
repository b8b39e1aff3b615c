"""Real input on a Wayland session, spoken on the Wayland socket directly:
the wire format is small (little-endian words; a message is the object
id, then its size and opcode, then the arguments, strings with their
length and padded to four bytes; a file descriptor goes beside the bytes,
as SCM_RIGHTS), and a client library would need building.

Two ways in. FakeInput: KWin's fake-input protocol (org_kde_kwin_fake_input);
KWin takes the events as from a real pointer and keyboard once the client
has authenticated; with KWIN_WAYLAND_NO_PERMISSION_CHECKS set on it, any
client may. VirtualInput: wlroots' virtual pointer and keyboard
(zwlr_virtual_pointer_manager_v1, zwp_virtual_keyboard_manager_v1), as
sway offers them; each is a device of the seat while the client stays
connected, and a keyboard types only with a keymap of its own."""

import array
import os
import socket
import struct
import time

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


class WaylandClient:
    """A connection to the compositor (socket_name may be a whole path)
    and the globals it offers."""

    def __init__(self, runtime, socket_name):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(runtime, socket_name))
        self.next_id = 3
        self._send(DISPLAY, 1, struct.pack("<I", REGISTRY))  # wl_display.get_registry
        self.globals = self._roundtrip()

    def bind(self, interface, version):
        """wl_registry.bind of the global at up to version: its new id."""
        if interface not in self.globals:
            raise RuntimeError(f"the compositor offers no {interface}: {sorted(self.globals)}")
        name, offered = self.globals[interface]
        obj = self._new_id()
        self._send(REGISTRY, 0, struct.pack("<I", name) + _string(interface)
                   + struct.pack("<II", min(offered, version), obj))
        return obj

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args=b"", fd=None):
        data = struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args
        if fd is None:
            self.sock.sendall(data)
        else:
            self.sock.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", [fd]))])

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

    def close(self):
        self.sock.close()


class FakeInput(WaylandClient):
    def __init__(self, runtime, socket_name):
        super().__init__(runtime, socket_name)
        self.fake = self.bind(FAKE_INPUT, 4)
        self._send(self.fake, AUTHENTICATE, _string("tokotoko-bell tests") + _string("end-to-end tests"))
        self._roundtrip()

    def move(self, x, y):
        self._send(self.fake, POINTER_ABSOLUTE, _fixed(x) + _fixed(y))
        self._roundtrip()

    def button(self, name, pressed):
        self._send(self.fake, POINTER_BUTTON, struct.pack("<II", BUTTONS[name], int(pressed)))
        self._roundtrip()

    def key(self, name, pressed):
        self._send(self.fake, KEYBOARD_KEY, struct.pack("<II", KEYS[name], int(pressed)))
        self._roundtrip()


VIRTUAL_POINTER, VIRTUAL_KEYBOARD = "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1"
# Requests of the managers and the devices.
CREATE = 0
MOTION_ABSOLUTE, BUTTON, FRAME = 1, 2, 4
KEYMAP, KEY = 0, 1
XKB_V1 = 1
# The keyboard's layout, resolved by the compositor's xkbcommon: a plain
# US keyboard, the codes evdev's.
KEYMAP_TEXT = b"""xkb_keymap {
  xkb_keycodes { include "evdev" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols { include "pc+us+inet(evdev)" };
};
\0"""


class VirtualInput(WaylandClient):
    def __init__(self, runtime, socket_name, width, height):
        super().__init__(runtime, socket_name)
        self.extent = struct.pack("<II", width, height)
        seat = self.bind("wl_seat", 1)
        self.pointer = self._create(VIRTUAL_POINTER, seat)
        self.keyboard = self._create(VIRTUAL_KEYBOARD, seat)
        fd = os.memfd_create("keymap")
        try:
            os.write(fd, KEYMAP_TEXT)
            self._send(self.keyboard, KEYMAP, struct.pack("<II", XKB_V1, len(KEYMAP_TEXT)), fd=fd)
            self._roundtrip()
        finally:
            os.close(fd)

    def _create(self, manager, seat):
        """A device of the seat from its manager: its id (ids are taken in
        the order they are used, as the compositor wants)."""
        bound = self.bind(manager, 1)
        device = self._new_id()
        self._send(bound, CREATE, struct.pack("<II", seat, device))
        return device

    @staticmethod
    def _time():
        return struct.pack("<I", int(time.monotonic() * 1000) & 0xFFFFFFFF)

    def move(self, x, y):
        self._send(self.pointer, MOTION_ABSOLUTE, self._time() + struct.pack("<II", x, y) + self.extent)
        self._send(self.pointer, FRAME)
        self._roundtrip()

    def button(self, name, pressed):
        self._send(self.pointer, BUTTON, self._time() + struct.pack("<II", BUTTONS[name], int(pressed)))
        self._send(self.pointer, FRAME)
        self._roundtrip()

    def key(self, name, pressed):
        self._send(self.keyboard, KEY, self._time() + struct.pack("<II", KEYS[name], int(pressed)))
        self._roundtrip()
