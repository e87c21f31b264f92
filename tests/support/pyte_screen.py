#!/usr/bin/python3
"""The screen an independent emulator (pyte) leaves for a byte stream: feeds
the file to a pyte screen of the given size and prints its rows, trailing
blanks dropped, then a line "cursor ROW COLUMN".

  pyte_screen.py FILE ROWS COLUMNS [--8bit] [--cuts N,N,...]

--8bit reads the bytes as 8-bit characters: pyte honours the line-drawing
character set only then (in UTF-8 it ignores ESC ( 0). --cuts prints the
screen (rows and cursor line) after each of those byte offsets instead of
only at the end.
"""
import sys

import pyte

# pyte 0.8 hands xterm's private SGR (CSI > 4 ; 2 m, which vim sends) to the
# SGR of the screen, which does not take it; a terminal leaves it alone.
_sgr = pyte.Screen.select_graphic_rendition


def _public_sgr(self, *attrs, private=False):
    if not private:
        _sgr(self, *attrs)


pyte.Screen.select_graphic_rendition = _public_sgr


def show(screen, columns):
    for line in screen.display:
        print(line.rstrip())
    print("cursor %d %d" % (screen.cursor.y, min(screen.cursor.x, columns - 1)))


def main():
    path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    options = sys.argv[4:]
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    if "--8bit" in options:
        stream.use_utf8 = False
    with open(path, "rb") as f:
        data = f.read()
    cuts = [len(data)]
    if "--cuts" in options:
        cuts = [int(n) for n in options[options.index("--cuts") + 1].split(",")]
    at = 0
    for cut in cuts:
        stream.feed(data[at:cut])
        at = cut
        show(screen, columns)


if __name__ == "__main__":
    main()
