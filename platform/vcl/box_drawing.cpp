/*
 * Paints line and block characters as white or grey shapes that fill a cell, so that neighbouring
 * cells join. DrawBoxCharacter chooses by code point: the first 128 look up their arm weights in
 * kArms and go to DrawArms or DrawDiagonals, the next 32 go to DrawBlock. The line shapes take
 * their positions from LinesFor, which depends on the box size alone, so cells of equal size agree
 * on where a line meets the edge.
 */
#include "vcl/box_drawing.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The weight of one arm from the centre to an edge.
enum TArm : int { aNone = 0, aLight = 1, aHeavy = 2, aDouble = 3 };

// U+2500 to U+257F: the arms left, up, right, down, one digit each; "x" for
// the diagonals. Dashed lines are drawn solid.
constexpr const char* kArms[128] = {
    "1010", "2020", "0101", "0202", "1010", "2020", "0101", "0202",  // 2500
    "1010", "2020", "0101", "0202", "0011", "0021", "0012", "0022",  // 2508
    "1001", "2001", "1002", "2002", "0110", "0120", "0210", "0220",  // 2510
    "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112",  // 2518
    "0212", "0221", "0122", "0222", "1101", "2101", "1201", "1102",  // 2520
    "1202", "2201", "2102", "2202", "1011", "2011", "1021", "2021",  // 2528
    "1012", "2012", "1022", "2022", "1110", "2110", "1120", "2120",  // 2530
    "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121",  // 2538
    "1211", "1112", "1212", "2211", "1221", "2112", "1122", "2221",  // 2540
    "2122", "2212", "1222", "2222", "1010", "2020", "0101", "0202",  // 2548
    "3030", "0303", "0031", "0013", "0033", "3001", "1003", "3003",  // 2550
    "0130", "0310", "0330", "3100", "1300", "3300", "0131", "0313",  // 2558
    "0333", "3101", "1303", "3303", "3031", "1013", "3033", "3130",  // 2560
    "1310", "3330", "3131", "1313", "3333", "0011", "1001", "1100",  // 2568
    "0110", "x",    "x",    "x",    "1000", "0100", "0010", "0001",  // 2570
    "2000", "0200", "0020", "0002", "1020", "0102", "2010", "0201",  // 2578
};

// A box's line positions: thickness of a light line, of a heavy one, and
// where each starts across the box.
struct Lines {
  int light, heavy;
  int lightX, lightY;  // left and top of the light lines through the centre
  int heavyX, heavyY;
};

// Thickness comes from the height alone, so horizontal and vertical lines weigh the same, and is
// at least 1 so that small boxes still show lines. A box 10 wide and 20 high gives light 1, heavy
// 2, lightX 4, lightY 9, heavyX 4 and heavyY 9.
Lines LinesFor(QSize box) {
  Lines l;
  l.light = std::max(1, static_cast<int>(std::lround(box.height() / 16.0)));
  l.heavy = 2 * l.light;
  l.lightX = (box.width() - l.light) / 2;
  l.lightY = (box.height() - l.light) / 2;
  l.heavyX = (box.width() - l.heavy) / 2;
  l.heavyY = (box.height() - l.heavy) / 2;
  return l;
}

// x1 and y1 are exclusive; an empty or reversed rectangle paints nothing.
void Fill(QPainter& painter, int x0, int y0, int x1, int y1) {
  if (x1 > x0 && y1 > y0) painter.fillRect(x0, y0, x1 - x0, y1 - y0, Qt::white);
}

// The far edge, from the centre, of the lines of the arms across: how far an
// arm of single lines reaches through the centre.
int AcrossEnd(const Lines& l, TArm a, TArm b, bool vertical) {
  // vertical is the direction of the arm being drawn, and a and b are the arms across it. With
  // lightX 4 and light 1, a light arm across gives 5, a heavy one of thickness 2 at 4 gives 6, a
  // double one also 6.
  const int light = vertical ? l.lightY : l.lightX;
  const int heavy = vertical ? l.heavyY : l.heavyX;
  int end = light + l.light;
  for (const TArm arm : {a, b}) {
    if (arm == aHeavy) end = std::max(end, heavy + l.heavy);
    if (arm == aDouble) end = std::max(end, light + 2 * l.light);
  }
  return end;
}
// The mirror of AcrossEnd, for arms going right or down: the smallest near edge among the lines
// across. A double arm across with lightX 4 and light 1 gives 3.
int AcrossStart(const Lines& l, TArm a, TArm b, bool vertical) {
  const int light = vertical ? l.lightY : l.lightX;
  const int heavy = vertical ? l.heavyY : l.heavyX;
  int start = light;
  for (const TArm arm : {a, b}) {
    if (arm == aHeavy) start = std::min(start, heavy);
    if (arm == aDouble) start = std::min(start, light - l.light);
  }
  return start;
}

void DrawArms(QPainter& painter, const char* arms, QSize box) {
  const Lines l = LinesFor(box);
  // Each digit is a TArm value: "0121" has no left arm, a light one up, a heavy one right and a
  // light one down. The "x" entries must not get here.
  const TArm left = TArm(arms[0] - '0'), up = TArm(arms[1] - '0'), right = TArm(arms[2] - '0'),
             down = TArm(arms[3] - '0');
  const int w = box.width(), h = box.height();
  const int cx = l.lightX, cy = l.lightY, t = l.light;

  // Horizontal arms.
  for (const bool toLeft : {true, false}) {
    const TArm arm = toLeft ? left : right;
    if (arm == aNone) continue;
    // A double arm is two lines of thickness t on either side of the strip a light line would
    // take, which stays open as the gap.
    if (arm == aDouble) {
      // The outer line meets the far line of a double arm across it, the
      // inner one its near line.
      const int topEnd = up == aDouble ? cx : down == aDouble ? cx + 2 * t : cx + t;
      const int bottomEnd = down == aDouble ? cx : up == aDouble ? cx + 2 * t : cx + t;
      // For "0033", a corner going right and down, the upper line starts at cx - t, the outer
      // corner, and the lower one at cx + t, the inner corner. With both up and down double, both
      // start at cx + t and the middle stays open.
      const int topStart = up == aDouble ? cx + t : down == aDouble ? cx - t : cx;
      const int bottomStart = down == aDouble ? cx + t : up == aDouble ? cx - t : cx;
      if (toLeft) {
        Fill(painter, 0, cy - t, topEnd, cy);
        Fill(painter, 0, cy + t, bottomEnd, cy + 2 * t);
      } else {
        Fill(painter, topStart, cy - t, w, cy);
        Fill(painter, bottomStart, cy + t, w, cy + 2 * t);
      }
      continue;
    }
    const int y = arm == aHeavy ? l.heavyY : cy;
    const int thick = arm == aHeavy ? l.heavy : t;
    // With nothing across, left and right halves overlap by t at the centre, so a light and a
    // heavy half join without a gap.
    if (up == aNone && down == aNone) {
      if (toLeft)
        Fill(painter, 0, y, cx + t, y + thick);
      else
        Fill(painter, cx, y, w, y + thick);
    } else if (toLeft) {
      // Running to the far edge of the thickest line across fills the corner: for "1200" in a 10
      // by 20 box the light arm ends at 6, where the heavy one does.
      Fill(painter, 0, y, AcrossEnd(l, up, down, false), y + thick);
    } else {
      Fill(painter, AcrossStart(l, up, down, false), y, w, y + thick);
    }
  }
  // Vertical arms.
  for (const bool toTop : {true, false}) {
    const TArm arm = toTop ? up : down;
    if (arm == aNone) continue;
    if (arm == aDouble) {
      // The same joins with the axes swapped: left and right now decide how far the two upright
      // lines run.
      const int leftEnd = left == aDouble ? cy : right == aDouble ? cy + 2 * t : cy + t;
      const int rightEnd = right == aDouble ? cy : left == aDouble ? cy + 2 * t : cy + t;
      const int leftStart = left == aDouble ? cy + t : right == aDouble ? cy - t : cy;
      const int rightStart = right == aDouble ? cy + t : left == aDouble ? cy - t : cy;
      if (toTop) {
        Fill(painter, cx - t, 0, cx, leftEnd);
        Fill(painter, cx + t, 0, cx + 2 * t, rightEnd);
      } else {
        Fill(painter, cx - t, leftStart, cx, h);
        Fill(painter, cx + t, rightStart, cx + 2 * t, h);
      }
      continue;
    }
    const int x = arm == aHeavy ? l.heavyX : cx;
    const int thick = arm == aHeavy ? l.heavy : t;
    if (left == aNone && right == aNone) {
      if (toTop)
        Fill(painter, x, 0, x + thick, cy + t);
      else
        Fill(painter, x, cy, x + thick, h);
    } else if (toTop) {
      Fill(painter, x, 0, x + thick, AcrossEnd(l, left, right, true));
    } else {
      Fill(painter, x, AcrossStart(l, left, right, true), x + thick, h);
    }
  }
}

void DrawDiagonals(QPainter& painter, char32_t ch, QSize box) {
  const Lines l = LinesFor(box);
  // Keeps the antialiasing and the pen from leaking into the caller's later drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(Qt::white, l.light, Qt::SolidLine, Qt::FlatCap));
  const QPointF topLeft(0, 0), topRight(box.width(), 0), bottomLeft(0, box.height()),
      bottomRight(box.width(), box.height());
  // 0x2573 passes both tests and gets both strokes, a cross.
  if (ch == 0x2571 || ch == 0x2573) painter.drawLine(topRight, bottomLeft);
  if (ch == 0x2572 || ch == 0x2573) painter.drawLine(topLeft, bottomRight);
  painter.restore();
}

// U+2580 to U+259F.
void DrawBlock(QPainter& painter, char32_t ch, QSize box) {
  const int w = box.width(), h = box.height();
  // Adding 4 rounds to the nearest pixel: of height 20, one eighth is 24 / 8 = 3 and eight eighths
  // are exactly 20.
  const auto eighthsDown = [&](int n) { return (h * n + 4) / 8; };
  const auto eighthsAcross = [&](int n) { return (w * n + 4) / 8; };
  // An odd size gives its spare pixel to the right or lower half: width 9 splits into 4 and 5,
  // with no gap between.
  const int halfW = w / 2, halfH = h / 2;
  switch (ch) {
    case 0x2580:  // upper half
      Fill(painter, 0, 0, w, halfH);
      return;
    case 0x2590:  // right half
      Fill(painter, halfW, 0, w, h);
      return;
    case 0x2594:  // upper eighth
      Fill(painter, 0, 0, w, eighthsDown(1));
      return;
    case 0x2595:  // right eighth
      Fill(painter, w - eighthsAcross(1), 0, w, h);
      return;
    case 0x2591:  // shades: the whole box, partly covered
    case 0x2592:
    case 0x2593: {
      // Gives 64, 128 and 192 for the three shades, used as the grey level of an opaque colour.
      const int alpha = (ch - 0x2590) * 64;
      painter.fillRect(0, 0, w, h, QColor(alpha, alpha, alpha));
      return;
    }
    default:
      break;
  }
  if (ch >= 0x2581 && ch <= 0x2588) {  // lower eighths, up to the full block
    // 0x2583 is three eighths: of height 20 that is 8, filled from 12 down to 20.
    Fill(painter, 0, h - eighthsDown(static_cast<int>(ch - 0x2580)), w, h);
    return;
  }
  if (ch >= 0x2589 && ch <= 0x258F) {  // left seven eighths down to one
    // The count falls as the code rises: 0x2589 gives 7, 0x258F gives 1.
    Fill(painter, 0, 0, eighthsAcross(static_cast<int>(0x2590 - ch)), h);
    return;
  }
  // Quadrants: upper left, upper right, lower left, lower right.
  static constexpr unsigned kQuadrants[] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                            0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
  if (ch >= 0x2596 && ch <= 0x259F) {
    // The bits from high to low follow the order above: 0x2599 reads 0b1011, all but the upper
    // right.
    const unsigned q = kQuadrants[ch - 0x2596];
    if (q & 0b1000) Fill(painter, 0, 0, halfW, halfH);
    if (q & 0b0100) Fill(painter, halfW, 0, w, halfH);
    if (q & 0b0010) Fill(painter, 0, halfH, halfW, h);
    if (q & 0b0001) Fill(painter, halfW, halfH, w, h);
  }
}

}  // namespace

// Shapes are drawn from the painter's origin, so the caller has to move it to the cell's top left
// corner. False means that nothing was painted.
bool DrawBoxCharacter(QPainter& painter, char32_t ch, QSize box) {
  if (ch >= 0x2500 && ch <= 0x257F) {
    const char* arms = kArms[ch - 0x2500];
    if (arms[0] == 'x')
      DrawDiagonals(painter, ch, box);
    else
      DrawArms(painter, arms, box);
    return true;
  }
  if (ch >= 0x2580 && ch <= 0x259F) {
    DrawBlock(painter, ch, box);
    return true;
  }
  return false;
}
