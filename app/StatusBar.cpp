// The status bar: the status text and the five modem-line lamps.
#include "app/MainDlg.h"

#include <QFontMetrics>
#include <QLatin1String>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// How long a note stands in place of the status text.
constexpr auto kStatusNoteTime = std::chrono::seconds(3);

// While the view is back, panel 0 says so at its right end, after the status
// text, which stays as it is.
void DrawScrolledBack(TCanvas& canvas, const QRect& rect, const QString& status) {
  const QString text = QStringLiteral("Scrolled back");
  const QFontMetrics fm(canvas.Font());
  const int afterStatus = rect.left() + 10 + fm.horizontalAdvance(status + QStringLiteral("  "));
  canvas.SetFontColor(clBlue);
  canvas.TextOut(std::max(afterStatus, rect.right() - 4 - fm.horizontalAdvance(text)),
                 rect.top() + 2, text);
}

// A lamp: red while its line is on, green (the colour set before) otherwise.
void DrawLamp(TCanvas& canvas, const QRect& rect, bool on, const char* label) {
  if (on) canvas.SetFontColor(clRed);
  canvas.TextOut(rect.left() + 10, rect.top() + 1, QString::fromLatin1(label));
}

}  // namespace

void TMainForm::BuildStatusText() {
  UpdateCaption();
  if (FPort == nullptr) {
    FStatusText = QStringLiteral("Disabled");
    return;
  }
  const COMMLINK link = FPort->Link();
  // A plain TCP port carries bytes only: no rate or framing of its own to
  // show. A failed connect still reads as connecting until the tick closes
  // the port.
  const bool tcp = FPort->IsOpen() && link.Kind == COMMLINK_TCP;
  FStatusText =
      QLatin1String(FPort->Name()) + QLatin1Char('/') + QLatin1String(tcp ? "tcp" : FPort->Baud());
  // 8N1 reads as it always has; any other framing follows the rate.
  const std::string framing = FramingText(FPort->Line());
  if (!tcp && framing != FramingText(TLineSettings{}))
    FStatusText += QLatin1Char('/') + QString::fromStdString(framing);
  if (!FPort->IsOpen())
    FStatusText += QLatin1String(" disabled");
  else if (link.State == COMMLINK_CONNECTING || link.State == COMMLINK_FAILED)
    FStatusText += QLatin1String(" connecting");
  else if (FPort->Detached() != 0)
    FStatusText += QLatin1String(" disconnected");
  else
    FStatusText += QLatin1String(" enabled");
  if (FAnsi == 1) FStatusText += QLatin1String(" / Ansi");
  if (FAnsi == 2) FStatusText += QLatin1String(" / xterm");
  if (FSendDelay > 0) FStatusText += QLatin1String(" / D");
}

void TMainForm::ShowStatusNote(const QString& note) {
  FStatusNote = note;
  StatusNoteTimer.start(kStatusNoteTime);
  StatusBar->Invalidate();
}

void TMainForm::EndStatusNote() {
  StatusNoteTimer.stop();
  if (FStatusNote.isEmpty()) return;
  FStatusNote.clear();
  StatusBar->Invalidate();
}

void TMainForm::StatusBarDrawPanel(TStatusBar* Bar, TStatusPanel& Panel, const QRect& Rect) {
  TCanvas& canvas = Bar->Canvas;
  canvas.SetFontColor(clGreen);
  // While the port is closed or its device gone no line is driven, whatever
  // was last set (a device that refused the drop at close still counts it);
  // a plain TCP port has no lines.
  const bool linesSet = FPort != nullptr && FPort->IsOpen() && FPort->Detached() == 0 &&
                        FPort->Link().Kind != COMMLINK_TCP;
  // The input-line lamps record what they showed, for ModemStateChanged;
  // without a port they are drawn off and the record is kept.
  auto inputLamp = [&](int reading, std::int32_t& last, const char* label) {
    const bool on = reading != 0;
    if (FPort != nullptr) last = on ? 1 : 0;
    DrawLamp(canvas, Rect, on, label);
  };
  switch (Panel.Index) {
    case spStatusText: {
      // A text longer than the panel is cut, and whole in the tool tip.
      const QString& text = StatusPanelText();
      const QFontMetrics fm(canvas.Font());
      const QString shown = fm.elidedText(text, Qt::ElideRight, Rect.width() - 10);
      Panel.Hint = shown == text ? QString() : text;
      canvas.SetFontColor(clBlack);
      canvas.TextOut(Rect.left() + 10, Rect.top() + 2, shown);
      if (FView.FViewOffset > 0) DrawScrolledBack(canvas, Rect, shown);
      break;
    }
    case spDTR:
      DrawLamp(canvas, Rect, linesSet && FPort->DTR() != 0, "DTR");
      break;
    case spRTS:
      DrawLamp(canvas, Rect, linesSet && FPort->RTS() != 0, "RTS");
      break;
    case spDSR:
      inputLamp(FPort != nullptr ? FPort->GetDSR() : 0, FLastDSR, "DSR");
      break;
    case spCTS:
      inputLamp(FPort != nullptr ? FPort->GetCTS() : 0, FLastCTS, "CTS");
      break;
    case spDCD:
      inputLamp(FPort != nullptr ? FPort->GetDCD() : 0, FLastDCD, "DCD");
      break;
    default:  // the transfer panel is plain text, drawn by the bar itself
      break;
  }
}

int TMainForm::ModemStateChanged() {
  if (FPort == nullptr) return 0;
  // One modem-status query per line, up to the first that differs.
  if ((FPort->GetDSR() != 0) != (FLastDSR != 0)) return 1;
  if ((FPort->GetCTS() != 0) != (FLastCTS != 0)) return 1;
  if ((FPort->GetDCD() != 0) != (FLastDCD != 0)) return 1;
  return 0;
}
