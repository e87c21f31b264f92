// TMainForm: drawing the screen cells into the client area, and the caret's
// hide counter around it.
//
// Every cell is drawn as the canvas's opaque TextOut of one character would
// draw it. To keep a full repaint cheap, neighbouring cells of one colour are
// drawn with a single text call in a copy of the screen font whose letter
// spacing makes every advance exactly one cell wide; only characters for which
// that gives the same pixels (in the font, of the common advance, with no ink
// reaching into the next cell) join such a run, every other one is drawn on
// its own through the canvas.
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
  QFont spaced;            // font with letter spacing: one advance = cellWidth
  int boxWidth = 0;        // width of the box TextOut fills behind one character
  int boxHeight = 0;       // its height
  int ascent = 0;          // baseline below the box's top
  std::bitset<256> joins;  // bytes that may be drawn as part of a run
};

void BuildRunLayout(RunLayout& layout, const QFont& font, int cellWidth) {
  const QFontMetrics fm(font);
  const QFontMetricsF fmf(font);
  const QChar blank(QLatin1Char(' '));
  const qreal advance = fmf.horizontalAdvance(blank);

  layout.font = font;
  layout.cellWidth = cellWidth;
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
    // Ink at or beyond the next cell would be covered by that cell's box when
    // drawn cell by cell, but not in a run.
    if (fmf.boundingRect(ch).right() > cellWidth - 1) continue;
    layout.joins.set(static_cast<std::size_t>(byte));
  }
}

const RunLayout& CurrentRunLayout(const QFont& font, int cellWidth) {
  static RunLayout layout;
  if (layout.cellWidth != cellWidth || layout.font != font) BuildRunLayout(layout, font, cellWidth);
  return layout;
}

TColor CellColor(std::uint16_t cell) {
  if (cell & cfReceived) return clRed;
  if (cell & cfHexDigit) return clBlue;
  return clGreen;
}

const QPen& CellPen(TColor color) {
  static const QPen red(ToQColor(clRed));
  static const QPen blue(ToQColor(clBlue));
  static const QPen green(ToQColor(clGreen));
  switch (color) {
    case clRed:
      return red;
    case clBlue:
      return blue;
    default:
      return green;
  }
}

}  // namespace

void TMainForm::DrawCells() {
  TCanvas& canvas = ClientArea->Canvas;
  QPainter* painter = canvas.Painter();
  if (!painter) return;

  const RunLayout& layout = CurrentRunLayout(canvas.Font(), FCellWidth);
  const QColor background = ToQColor(canvas.BrushColor());
  const int lines = std::clamp<int>(FLines, 0, kCellCount / kColumns);

  QChar text[kColumns];
  bool runFontSet = false;  // the painter holds layout.spaced
  for (int row = 0; row < lines; ++row) {
    const std::uint16_t* cells = FCells + row * kColumns;
    const int y = FCellHeight + row * FCellHeight;
    int column = 0;
    while (column < kColumns) {
      const int x = FCellWidth + column * FCellWidth;
      const TColor color = CellColor(cells[column]);
      const auto byte = static_cast<std::uint8_t>(cells[column] & 0xFF);
      if (!layout.joins.test(byte)) {
        const char ch = static_cast<char>(byte);
        canvas.SetFontColor(color);
        canvas.TextOut(x, y, &ch, 1);
        runFontSet = false;
        ++column;
        continue;
      }

      // The run: the following cells of the same colour that may join it.
      int length = 0;
      bool blank = true;
      while (column + length < kColumns) {
        const std::uint16_t cell = cells[column + length];
        const auto b = static_cast<std::uint8_t>(cell & 0xFF);
        if (CellColor(cell) != color || !layout.joins.test(b)) break;
        text[length] = Cp1252ToUnicode(b);
        blank = blank && b == ' ';
        ++length;
      }

      // The boxes TextOut fills, one per cell.
      if (layout.boxWidth >= FCellWidth) {
        painter->fillRect(
            QRect(x, y, (length - 1) * FCellWidth + layout.boxWidth, layout.boxHeight), background);
      } else {
        for (int k = 0; k < length; ++k) {
          painter->fillRect(QRect(x + k * FCellWidth, y, layout.boxWidth, layout.boxHeight),
                            background);
        }
      }
      if (!blank) {
        if (!runFontSet) {
          painter->setFont(layout.spaced);
          runFontSet = true;
        }
        painter->setPen(CellPen(color));
        painter->drawText(QPointF(x, y + layout.ascent), QString::fromRawData(text, length));
      }
      column += length;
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

void TMainForm::CaretOff() {
  HideCaret(Handle());
  FCaretHideCount += 1;
}

void TMainForm::CaretOn() {
  // Every counted hide is undone, and one show more for a caret created hidden
  // since; extra shows of a visible caret do nothing.
  while (FCaretHideCount-- > 0) ShowCaret(Handle());
  ShowCaret(Handle());
}
