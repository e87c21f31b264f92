#!/usr/bin/python3
"""Records vttest's screens for the emulation's replay tests: runs vttest on a
pseudo-terminal of 80 x 24, answers its queries with an independent emulator
(pyte), goes through menus 1, 2, 6 (reports 2 to 5) and 8, pressing Return at
each "Push <RETURN>", and keeps what vttest wrote for each menu in menuN.bin
with menuN.cuts: the byte offsets at which a screen was complete (one a line).
Run it from this folder with Debian's python3 (needs vttest, python3-pyte).
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios

import pyte

ROWS, COLUMNS = 24, 80
MAIN_PROMPT = "Enter choice number (0 - 12)"


class Session:
    def __init__(self):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.environ.update(TERM="xterm", LANG="C", LC_ALL="C")
            os.execvp("vttest", ["vttest", "24x80.80"])
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.screen.write_process_input = lambda data: os.write(self.master, data.encode())
        self.stream = pyte.ByteStream(self.screen)
        self.out = bytearray()
        self.drain()

    def drain(self, idle=0.5):
        while True:
            ready, _, _ = select.select([self.master], [], [], idle)
            if not ready:
                return
            data = os.read(self.master, 65536)
            self.out.extend(data)
            self.stream.feed(data)

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    def key(self, data):
        os.write(self.master, data)
        self.drain()

    def end(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


def menu(session, choices, name):
    """Runs the main menu's choices, pressing Return through the screens,
    until the main menu shows again; writes name.bin and name.cuts."""
    start = len(session.out)
    cuts = []
    for choice in choices:
        session.key(choice)
        for _ in range(200):
            if not session.shows("Push <RETURN>"):
                break
            cuts.append(len(session.out) - start)
            session.key(b"\r")
    cuts.append(len(session.out) - start)
    with open(name + ".bin", "wb") as f:
        f.write(session.out[start:])
    with open(name + ".cuts", "w") as f:
        f.write("".join("%d\n" % cut for cut in cuts))
    print("%s: %d bytes, %d screens" % (name, len(session.out) - start, len(cuts)))


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    session = Session()
    menu(session, [b"1\r"], "menu1")
    menu(session, [b"2\r"], "menu2")
    menu(session, [b"6\r", b"2\r", b"3\r", b"4\r", b"5\r", b"0\r"], "menu6")
    menu(session, [b"8\r"], "menu8")
    if not session.shows(MAIN_PROMPT):
        print("vttest did not come back to its menu", file=sys.stderr)
        return 1
    session.end()
    return 0


if __name__ == "__main__":
    sys.exit(main())
