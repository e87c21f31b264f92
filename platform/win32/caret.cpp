// The thread's one caret: Windows' counting rules over a small child widget
// that inverts what the window drew beneath it.
//
// The bar widget stays in place while the caret exists and decides in its
// paint event whether to draw, so hiding and showing never hide or show a
// widget. Changes of the drawn state are compared once per event-loop pass
// before the bar is updated: a window that hides and shows the caret around
// its own painting (as the terminal's screen does) then causes no further
// paint, where an update per call would repaint the window for ever.
//
// The caret calls of windows.h go through the UI host; UiHost's own caret
// members, which every host keeps or hands on to, are this caret. It blinks at
// the desktop's cursor flash time as it stands when the caret is created,
// moved or restarted; a flash time of 0 keeps it lit.
//
// As desktop terminals do, the blink stops, the caret lit, once the blink
// timeout passed since the last of those (the window saw no input or output
// meanwhile), and while the caret's window is not the active one: a window
// left alone then wakes nobody. A blink repaints the bar alone, so the window
// repaints only what lies beneath it.
#include "win32/caret_state.h"
#include "win32/ui_host.h"
#include "win32/window_handle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

// GNOME's cursor-blink timeout.
constexpr DWORD kBlinkTimeoutMs = 10000;

struct Caret;
Caret& TheCaret();

class CaretBar : public QWidget {
 public:
  explicit CaretBar(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);  // its activation
  }

  bool painted = false;  // whether the last paint drew the bar

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

struct Caret {
  bool exists = false;
  QPointer<QWidget> window;
  QPointer<CaretBar> bar;
  int x = 0, y = 0, width = 0, height = 0;
  int hideCount = 0;
  bool blinkOn = true;
  DWORD blinkStart = 0;  // GetTickCount when the blink was last restarted
  bool syncPending = false;
  QTimer* blinkTimer = nullptr;  // owned by the bar

  // A caret whose window is gone is gone as well.
  bool Alive() {
    if (exists && !window) Reset();
    return exists;
  }

  void Reset() {
    delete bar.data();
    bar = nullptr;
    window = nullptr;
    blinkTimer = nullptr;
    syncPending = false;  // a queued sync dies with its bar
    exists = false;
    hideCount = 0;
  }

  bool ShouldDraw() const { return exists && hideCount == 0 && blinkOn; }

  bool WindowActive() const { return window && window->isActiveWindow(); }

  // A move starts the blink phase afresh, so a caret that follows typing stays
  // lit. Hiding and showing leave the phase alone: a window that hides the
  // caret around its own painting repaints under the bar at every blink, and
  // restarting there would keep the caret lit for ever.
  void RestartBlink() {
    blinkOn = true;
    blinkStart = GetTickCount();
    if (!blinkTimer) return;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && WindowActive()) {
      blinkTimer->start(std::chrono::milliseconds(flash / 2));
    } else {
      blinkTimer->stop();
    }
  }

  // Lit, and no more blinking until the next restart.
  void StopBlink() {
    if (blinkTimer) blinkTimer->stop();
    blinkOn = true;
  }

  // One turn of the blink timer: the other phase, or lit for good once the
  // timeout passed or the window is no longer active. A blink is no
  // hide-and-show pair to wait out: the bar is drawn at once in this wake-up,
  // unless a comparison is queued anyway.
  void Blink() {
    if (GetTickCount() - blinkStart >= kBlinkTimeoutMs || !WindowActive()) {
      StopBlink();
    } else {
      blinkOn = !blinkOn;
    }
    if (!syncPending && bar && bar->painted != ShouldDraw()) bar->repaint();
  }

  void ScheduleSync() {
    if (!bar || syncPending) return;
    syncPending = true;
    QTimer::singleShot(0, bar, [this] { Sync(); });
  }

  // Repaints the bar only when what it shows differs from what it should.
  void Sync() {
    syncPending = false;
    if (bar && bar->painted != ShouldDraw()) bar->update();
  }
};

Caret& TheCaret() {
  static Caret caret;
  return caret;
}

void CaretBar::paintEvent(QPaintEvent*) {
  painted = TheCaret().ShouldDraw();
  if (!painted) return;
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(rect(), Qt::white);
}

// The window coming to the front blinks afresh; going behind another, it
// stops blinking, lit.
bool CaretBar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  Caret& caret = TheCaret();
  if ((type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) && caret.bar == this &&
      watched == caret.window.data()) {
    if (caret.WindowActive()) {
      caret.RestartBlink();
    } else {
      caret.StopBlink();
    }
    caret.ScheduleSync();
  }
  return false;
}

// The caret a call may act on: it exists and the call names its window (null
// names the caret's own). nullptr with ERROR_INVALID_HANDLE set otherwise.
Caret* CaretFor(HWND window) {
  Caret& caret = TheCaret();
  if (caret.Alive() && (!window || win32::FromHwnd(window) == caret.window.data())) return &caret;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

namespace win32 {

BOOL UiHost::CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  (void)bitmap;  // only the solid caret is drawn
  Caret& caret = TheCaret();
  caret.Reset();
  QWidget* widget = FromHwnd(window);
  if (!widget) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  caret.exists = true;
  caret.window = widget;
  caret.width = std::max(width, 1);
  caret.height = std::max(height, 1);
  caret.x = caret.y = 0;
  caret.hideCount = 1;
  caret.blinkOn = true;
  // The bar is a child of the window, which owns it; Reset() deletes it early.
  auto* bar = new CaretBar(widget);
  caret.bar = bar;
  bar->setGeometry(caret.x, caret.y, caret.width, caret.height);
  bar->show();
  caret.blinkTimer = new QTimer(bar);
  QObject::connect(caret.blinkTimer, &QTimer::timeout, bar, [] { TheCaret().Blink(); });
  caret.RestartBlink();
  return TRUE;
}

BOOL UiHost::RestartCaretBlink() {
  Caret* caret = CaretFor(nullptr);
  if (!caret) return FALSE;
  caret->RestartBlink();
  caret->ScheduleSync();
  return TRUE;
}

BOOL UiHost::DestroyCaret() {
  Caret* caret = CaretFor(nullptr);
  if (!caret) return FALSE;
  caret->Reset();
  return TRUE;
}

BOOL UiHost::SetCaretPos(int x, int y) {
  Caret* caret = CaretFor(nullptr);
  if (!caret) return FALSE;
  if (x != caret->x || y != caret->y) {
    caret->x = x;
    caret->y = y;
    if (caret->bar) caret->bar->move(x, y);
    caret->RestartBlink();
  }
  caret->ScheduleSync();
  return TRUE;
}

BOOL UiHost::ShowCaret(HWND window) {
  Caret* caret = CaretFor(window);
  if (!caret) return FALSE;
  if (caret->hideCount > 0) --caret->hideCount;
  caret->ScheduleSync();
  return TRUE;
}

BOOL UiHost::HideCaret(HWND window) {
  Caret* caret = CaretFor(window);
  if (!caret) return FALSE;
  ++caret->hideCount;
  caret->ScheduleSync();
  return TRUE;
}

CaretInfo QueryCaret() {
  Caret& caret = TheCaret();
  CaretInfo info;
  if (!caret.Alive()) return info;
  info.exists = true;
  info.visible = caret.hideCount == 0;
  info.x = caret.x;
  info.y = caret.y;
  info.width = caret.width;
  info.height = caret.height;
  info.window = ToHwnd(caret.window.data());
  info.hideCount = caret.hideCount;
  info.drawn = caret.bar && caret.bar->painted;
  info.blinking = caret.blinkTimer && caret.blinkTimer->isActive();
  return info;
}

}  // namespace win32

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  return win32::CurrentUiHost().CreateCaret(window, bitmap, width, height);
}
BOOL DestroyCaret() {
  return win32::CurrentUiHost().DestroyCaret();
}
BOOL SetCaretPos(int x, int y) {
  return win32::CurrentUiHost().SetCaretPos(x, y);
}
BOOL ShowCaret(HWND window) {
  return win32::CurrentUiHost().ShowCaret(window);
}
BOOL HideCaret(HWND window) {
  return win32::CurrentUiHost().HideCaret(window);
}
BOOL RestartCaretBlink() {
  return win32::CurrentUiHost().RestartCaretBlink();
}
