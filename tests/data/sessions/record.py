#!/usr/bin/python3
"""Records what full-screen programs write to a terminal of 80 x 24 with
TERM=xterm-256color, for the emulation's replay tests: each session runs one
program on a pseudo-terminal, types its keys with pauses between them, and
keeps every byte the program wrote, ending while the program still shows its
screen. Run it from this folder: python3 record.py (needs vim, less, top and
dialog); it rewrites the *.bin files.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 24, 80

SOURCE = """#include <stdio.h>

/* A small program to look at: vim colours its syntax. */
struct point {
  int x, y;
};

static int distance(struct point a, struct point b) {
  const int dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

int main(void) {
  struct point p = {3, 4}, q = {0, 0};
  for (int i = 0; i < 10; ++i) {
    printf("step %d: %d\\n", i, distance(p, q));
    p.x += i;
    p.y -= i;
  }
  return 0;
}
""" + "".join("/* line %d of padding, so that there is a page to scroll */\n" % i for i in range(40))

PAGER_TEXT = "".join(
    "%4d  \x1b[32mgreen\x1b[0m plain \x1b[1mbold\x1b[0m text, line %d of the pager's file, "
    "long enough to matter %s\n" % (i, i, "x" * (i % 30)) for i in range(120))


def record(argv, keys, settle, path, files=None):
    """Runs argv, types keys ((pause, bytes) pairs), waits settle seconds
    after the last and writes what came out to path."""
    pid, master = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                          COLUMNS=str(COLUMNS), LINES=str(ROWS))
        os.execvp(argv[0], argv)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    out = bytearray()

    def drain(seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([master], [], [], left)
            if ready:
                try:
                    out.extend(os.read(master, 65536))
                except OSError:
                    return

    drain(1.0)
    for pause, data in keys:
        os.write(master, data)
        drain(pause)
    drain(settle)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    with open(path, "wb") as f:
        f.write(out)
    print("%s: %d bytes" % (path, len(out)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "point.c")
        with open(source, "w") as f:
            f.write(SOURCE)
        pager = os.path.join(folder, "pager.txt")
        with open(pager, "w") as f:
            f.write(PAGER_TEXT)

        record(["vim", "-u", "NONE", "-i", "NONE", "-N", "-c", "syntax on", "-c",
                "set number laststatus=2 ruler", source],
               [(0.3, b"12j"), (0.3, b"\x06"), (0.3, b"/distance\r"), (0.3, b"n"),
                (0.3, "ohello w\u00f6rld \u4e2d\u6587\x1b".encode()), (0.3, b":vsplit\r"),
                (0.3, b"\x17l"), (0.3, b"5j")],
               0.5, os.path.join(here, "vim.bin"))
        record(["less", "-R", pager],
               [(0.3, b" "), (0.3, b"/line 4\r"), (0.3, b"n"), (0.3, b"G"), (0.3, b"20k")],
               0.5, os.path.join(here, "less.bin"))
        record(["top", "-d", "0.5"], [(0.7, b""), (0.7, b"")], 0.2,
               os.path.join(here, "top.bin"))
        record(["dialog", "--title", "Choose", "--checklist", "Pick some:", "15", "50", "5",
                "a", "apples", "on", "b", "bread", "off", "c", "cheese", "off"],
               [(0.3, b"\x1bOB"), (0.3, b" "), (0.3, b"\x1bOB"), (0.3, b"\t")],
               0.5, os.path.join(here, "dialog.bin"))


if __name__ == "__main__":
    sys.exit(main())
