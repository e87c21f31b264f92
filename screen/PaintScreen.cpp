// TMainForm: drawing the screen cells into the client area, with the caret
// hidden meanwhile.
//
// Every cell is drawn as the canvas's opaque TextOut of one character would
// draw it. To keep a full repaint cheap, a row is drawn in a few text calls, one
// per colour, each with blanks in place of the other colours' cells, in a copy
// of the screen font whose letter spacing makes every advance exactly one cell
// wide. Only characters for which that gives the same pixels (in the font, of
// the common advance, with all their ink inside their cell) take part; every
// other one is drawn on its own through the canvas, in its place in the row.
#include "app/MainDlg.h"

#include "vcl/cp1252.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <bitset>

int ScreenPainting = 0;

namespace {

// How cells are drawn in runs for one canvas font and cell width.
struct RunLayout {
  QFont font;  // the canvas font this layout was made for
  int cellWidth = -1;
  int cellHeight = -1;
  QFont spaced;            // font with letter spacing: one advance = cellWidth
  int boxWidth = 0;        // width of the box TextOut fills behind one character
  int boxHeight = 0;       // its height
  int ascent = 0;          // baseline below the box's top
  std::bitset<256> joins;  // bytes that may be drawn as part of a run
};

void BuildRunLayout(RunLayout& layout, const QFont& font, int cellWidth, int cellHeight) {
  const QFontMetrics fm(font);
  const QFontMetricsF fmf(font);
  const QChar blank(QLatin1Char(' '));
  const qreal advance = fmf.horizontalAdvance(blank);

  layout.font = font;
  layout.cellWidth = cellWidth;
  layout.cellHeight = cellHeight;
  layout.boxWidth = fm.horizontalAdvance(QString(blank));
  layout.boxHeight = fm.height();
  layout.ascent = fm.ascent();
  layout.spaced = font;
  layout.spaced.setKerning(false);
  layout.spaced.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - advance);

  layout.joins.reset();
  for (int byte = 0; byte < 256; ++byte) {
    const QChar ch = Cp1252ToUnicode(static_cast<std::uint8_t>(byte));
    if (!ch.isPrint() || ch.category() == QChar::Other_Format) continue;
    if (!fm.inFont(ch)) continue;  // drawn by a fallback font of its own width
    if (fmf.horizontalAdvance(ch) != advance) continue;
    if (fm.horizontalAdvance(QString(ch)) != layout.boxWidth) continue;
    // Ink must stay within the cell: at or beyond the next cell it would be
    // covered by that cell's box when drawn cell by cell, ink left of the cell
    // could overlap the neighbour's, drawn in another order in a run, and ink
    // outside the cell's rows could lie where a later row fills between boxes.
    const QRectF ink = fmf.boundingRect(ch);
    if (ink.left() < 0 || ink.right() > cellWidth - 1) continue;
    if (ink.top() < -layout.ascent || ink.bottom() > cellHeight - layout.ascent) continue;
    layout.joins.set(static_cast<std::size_t>(byte));
  }
}

const RunLayout& CurrentRunLayout(const QFont& font, int cellWidth, int cellHeight) {
  static RunLayout layout;
  if (layout.cellWidth != cellWidth || layout.cellHeight != cellHeight || layout.font != font)
    BuildRunLayout(layout, font, cellWidth, cellHeight);
  return layout;
}

// The three inks of the screen, in the order of their passes.
enum class TInk { kRed, kBlue, kGreen };

TInk CellInk(std::uint16_t cell) {
  if (cell & cfReceived) return TInk::kRed;
  if (cell & cfHexDigit) return TInk::kBlue;
  return TInk::kGreen;
}

TColor InkColor(TInk ink) {
  switch (ink) {
    case TInk::kRed:
      return clRed;
    case TInk::kBlue:
      return clBlue;
    case TInk::kGreen:
      break;
  }
  return clGreen;
}

const QPen& InkPen(TInk ink) {
  static const QPen pens[] = {QPen(ToQColor(clRed)), QPen(ToQColor(clBlue)),
                              QPen(ToQColor(clGreen))};
  return pens[static_cast<int>(ink)];
}

}  // namespace

void TMainForm::DrawCells() {
  TCanvas& canvas = ClientArea->Canvas;
  QPainter* painter = canvas.Painter();
  if (!painter) return;

  const RunLayout& layout = CurrentRunLayout(canvas.Font(), FCellWidth, FCellHeight);
  const QColor background = ToQColor(canvas.BrushColor());
  const int lines = std::clamp<int>(FLines, 0, kCellCount / kColumns);
  bool runFontSet = false;  // the painter holds layout.spaced
  // The gaps between boxes may be filled with the boxes' colour while they can
  // hold only the window's background of that same colour; a character drawn
  // outside the runs may leave ink in later gaps, which a cell-by-cell drawing
  // keeps.
  bool fillGaps = ClientArea->autoFillBackground() &&
                  ClientArea->palette().color(ClientArea->backgroundRole()) == background;

  // Cells [first, last) of a row that all join runs: their boxes, then one
  // text call per colour with blanks in place of the other colours' cells.
  QChar text[kColumns];
  QRect boxes[kColumns];
  const auto drawSegment = [&](const std::uint16_t* cells, int first, int last, int y) {
    const int x = FCellWidth + first * FCellWidth;
    const int length = last - first;
    if (fillGaps || layout.boxWidth >= FCellWidth) {
      painter->fillRect(QRect(x, y, (length - 1) * FCellWidth + layout.boxWidth, layout.boxHeight),
                        background);
    } else {
      for (int k = 0; k < length; ++k)
        boxes[k] = QRect(x + k * FCellWidth, y, layout.boxWidth, layout.boxHeight);
      painter->setPen(Qt::NoPen);
      painter->setBrush(background);
      painter->drawRects(boxes, length);
    }
    bool inked[3] = {false, false, false};  // red, blue, green
    for (int k = first; k < last; ++k) {
      if ((cells[k] & 0xFF) != ' ') inked[static_cast<int>(CellInk(cells[k]))] = true;
    }
    for (int ink = 0; ink < 3; ++ink) {
      if (!inked[ink]) continue;
      for (int k = first; k < last; ++k) {
        text[k - first] = static_cast<int>(CellInk(cells[k])) == ink
                              ? Cp1252ToUnicode(static_cast<std::uint8_t>(cells[k] & 0xFF))
                              : QChar(QLatin1Char(' '));
      }
      if (!runFontSet) {
        painter->setFont(layout.spaced);
        runFontSet = true;
      }
      painter->setPen(InkPen(static_cast<TInk>(ink)));
      painter->drawText(QPointF(x, y + layout.ascent), QString::fromRawData(text, length));
    }
  };

  for (int row = 0; row < lines; ++row) {
    const std::uint16_t* cells = FCells + row * kColumns;
    const int y = FCellHeight + row * FCellHeight;
    int first = 0;
    for (int column = 0; column <= kColumns; ++column) {
      if (column < kColumns && layout.joins.test(cells[column] & 0xFF)) continue;
      if (column > first) drawSegment(cells, first, column, y);
      first = column + 1;
      if (column == kColumns) break;
      // A character that does not join is drawn on its own, in its place in
      // the order, so that what it overlaps comes out as cell by cell.
      const char ch = static_cast<char>(cells[column] & 0xFF);
      canvas.SetFontColor(InkColor(CellInk(cells[column])));
      canvas.TextOut(FCellWidth + column * FCellWidth, y, &ch, 1);
      runFontSet = false;
      fillGaps = false;
    }
  }
}

void TMainForm::PaintScreen() {
  if (ScreenPainting) return;
  ScreenPainting = 1;
  CaretOff();
  ClientArea->Canvas.SetFontName(QStringLiteral("COURIER"));
  ClientArea->Canvas.SetBrushColor(clBlack);
  ClientArea->Draw([this] { DrawCells(); });
  PlaceCaret();
  CaretOn();
  ScreenPainting = 0;
}

void TMainForm::FormPaint(TObject* Sender) {
  PaintScreen();
}

void TMainForm::UpdateScreenClick(TObject* Sender) {
  PaintScreen();
}
