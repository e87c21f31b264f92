#!/usr/bin/env python3
"""Headless runs against a board played on a pseudo-terminal: the README's
U-Boot script sends an image by YMODEM to lrzsz's rb behind a U-Boot-like
prompt; exit(N), a port that cannot be opened, a Lua error and SIGTERM give
their statuses. DISPLAY is unset throughout.

Usage: headless_test.py PROGRAM README"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

PROGRAM = sys.argv[1]
README = sys.argv[2]
ENV = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
DEADLINE = 30


def readme_example():
    """The indented block of the README that starts with '-- uboot.lua'."""
    with open(README, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("    -- uboot.lua"))
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).rstrip() + "\n"


class Board:
    """The far end: the pty's master, read until what is waited for came."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        # No echo of the board's own words before the program opens the line.
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.seen = b""

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def wait_for(self, text):
        end = time.monotonic() + DEADLINE
        while text not in self.seen:
            if time.monotonic() > end:
                raise AssertionError("no %r; the board saw %r" % (text, self.seen[-200:]))
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                self.seen += os.read(self.master, 4096)
        self.seen = self.seen[self.seen.index(text) + len(text):]

    def wait_opened(self, speed):
        """Until the program set the line: what came before its open is dropped."""
        end = time.monotonic() + DEADLINE
        while termios.tcgetattr(self.slave)[4] != speed:
            if time.monotonic() > end:
                raise AssertionError("the program did not open the line")
            time.sleep(0.01)

    def relay(self, program):
        """Joins the line to program's standard input and output until it ends,
        so that it never sees (or changes) the terminal's line settings."""
        end = time.monotonic() + DEADLINE
        out = program.stdout.fileno()
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master, out], [], [], 0.1)
            if self.master in ready:
                program.stdin.write(os.read(self.master, 4096))
                program.stdin.flush()
            if out in ready:
                data = os.read(out, 4096)
                if not data:
                    return
                os.write(self.master, data)
        raise AssertionError("%s did not end" % program.args[0])

    def say(self, text):
        os.write(self.master, text)


class HeadlessTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.board = Board()
        self.addCleanup(self.board.close)
        self.addCleanup(shutil.rmtree, self.dir)

    def start(self, script, *args, **env):
        path = os.path.join(self.dir, "t.lua")
        with open(path, "w") as f:
            f.write(script)
        proc = subprocess.Popen([PROGRAM, "--headless", "--script", path, *args],
                                cwd=self.dir, env=dict(ENV, **env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def finish(self, proc):
        out, err = proc.communicate(timeout=DEADLINE)
        return proc.returncode, out, err.decode(errors="replace")

    @unittest.skipUnless(shutil.which("rb"), "lrzsz's rb is not installed")
    def test_readme_example_sends_the_image_by_ymodem(self):
        image = os.path.join(self.dir, "image.itb")
        with open(image, "wb") as f:
            f.write(os.urandom(70000) + b"\x18\x18\x11\x13+++")
        received = os.path.join(self.dir, "board")
        os.mkdir(received)
        proc = self.start(readme_example(), "-b", "115200", "-f", "none", self.board.path,
                          IMAGE=image)
        b = self.board
        b.wait_opened(termios.B115200)
        b.say(b"U-Boot 2024.01\r\n\r\nHit any key to stop autoboot:  3 ")
        b.wait_for(b" ")
        b.say(b"\r\n=> ")
        b.wait_for(b"loady\r")
        b.say(b"## Ready for binary (ymodem) download to 0x82000000 at 115200 bps...\r\n")
        with open(os.path.join(self.dir, "rb.errors"), "w+b") as errors:
            rb = subprocess.Popen(["rb", "-v"], cwd=received, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=errors)
            try:
                b.relay(rb)
            finally:
                if rb.poll() is None:
                    os.kill(rb.pid, signal.SIGKILL)
                rb.wait()
            errors.seek(0)
            if rb.returncode != 0:
                proc.kill()
                self.fail("rb: %s\nterminal: %s" % (errors.read(), proc.communicate()[1]))
        b.say(b"## Total Size = 0x00011178\r\n=> ")
        b.wait_for(b"bootm\r")
        b.say(b"Starting kernel ...\r\n\r\nboard login: ")
        b.wait_for(b"root\r")
        b.say(b"root@board:~# ")
        b.wait_for(b"uname -r\r")
        b.say(b"6.1.0-rt5\r\nroot@board:~# ")
        b.wait_for(b"exit\r")
        status, out, err = self.finish(proc)
        self.assertEqual(status, 0, err)
        with open(image, "rb") as sent, open(os.path.join(received, "image.itb"), "rb") as got:
            self.assertEqual(got.read(), sent.read())
        self.assertIn("kernel 6.1.0-rt5", err)
        self.assertIn(b"board login: ", out)  # received bytes on standard output

    def test_statuses(self):
        cases = [
            ("exit(4)", "exit(4)\n", [], 4, ""),
            ("Lua error", "\n\nerror('boom')\n", [], 1, "t.lua:3: boom"),
            ("cannot open", "exit(0)\n", [os.path.join(self.dir, "no-tty")], 3,
             "no-tty: no such device"),
        ]
        for name, script, device, code, message in cases:
            with self.subTest(name):
                proc = self.start(script, "--quiet", *(device or [self.board.path]))
                status, out, err = self.finish(proc)
                self.assertEqual(status, code, err)
                self.assertIn(message, err)
                self.assertEqual(out, b"")

    def test_sigterm_stops_a_waiting_script_and_gives_the_port_back(self):
        before = termios.tcgetattr(self.board.slave)
        proc = self.start("send('waiting\\r') expect('never')\n", "-b", "1200", "-p", "odd",
                          self.board.path)
        self.board.wait_for(b"waiting\r")
        running = termios.tcgetattr(self.board.slave)
        self.assertEqual(running[4], termios.B1200)
        proc.send_signal(signal.SIGTERM)
        status, _, _ = self.finish(proc)
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertEqual(termios.tcgetattr(self.board.slave), before)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
