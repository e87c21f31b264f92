// The UI host switch and the desktop host on Qt, and GetTextMetricsA (on the
// font of the device context), which goes through it. The caret calls are in
// caret.cpp; MessageBeep, MessageBoxA and Sleep go through the service host
// (service_host.cpp), which the desktop host is once chosen.
#include "win32/cp1252_table.h"
#include "win32/device_context.h"
#include "win32/ui_host.h"
#include "win32/window_handle.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <thread>

namespace win32 {
namespace {

class DesktopUiHost : public UiHost {
 public:
  void Beep(UINT) override {
    if (qApp) QApplication::beep();
  }

  int ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                  UINT flags) override {
    // The box becomes a child of its owner's window, which would delete it
    // should the window go away while the box is open: it lives on the heap
    // and is deleted here only when it still exists.
    QPointer<QMessageBox> box(new QMessageBox);
    ConfigureMessageBox(*box, owner, text, caption, flags);
    box->exec();  // a nested event loop: timers keep firing
    delete box.data();
    return IDOK;
  }

  void Sleep(DWORD milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

DesktopUiHost& Desktop() {
  static DesktopUiHost host;
  return host;
}

UiHost* current = nullptr;

QString FromCp1252(const std::string& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) out.append(QChar(Cp1252Char(static_cast<unsigned char>(c))));
  return out;
}

QMessageBox::Icon IconOf(UINT flags) {
  switch (flags & 0xF0u) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

bool UiHost::TextMetrics(const QFont& font, TEXTMETRICA* metrics) {
  const QFontMetrics fm(font);
  const int pixelSize = QFontInfo(font).pixelSize();
  metrics->tmHeight = fm.height();
  metrics->tmAscent = fm.ascent();
  metrics->tmDescent = fm.descent();
  metrics->tmInternalLeading = std::max(0, fm.height() - pixelSize);
  metrics->tmExternalLeading = std::max(0, fm.leading());
  metrics->tmAveCharWidth = fm.averageCharWidth();
  metrics->tmMaxCharWidth = fm.maxWidth();
  return true;
}

void SetUiHost(UiHost* host) {
  current = host;
  SetServiceHost(host != nullptr ? host : &Desktop());
}

void UseDesktopHost() {
  SetUiHost(nullptr);
}

UiHost& CurrentUiHost() {
  return current ? *current : Desktop();
}

QString MessageBoxText(const std::string& text) {
  QString shown = FromCp1252(text);
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return shown;
}

void ConfigureMessageBox(QMessageBox& box, HWND owner, const std::string& text,
                         const std::string& caption, UINT flags) {
  QWidget* ownerWidget = FromHwnd(owner);
  if (ownerWidget) {
    box.setParent(ownerWidget->window(), box.windowFlags());
    box.setWindowModality(Qt::WindowModal);
  } else {
    box.setWindowModality(Qt::ApplicationModal);
  }
  box.setIcon(IconOf(flags));
  box.setWindowTitle(FromCp1252(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(MessageBoxText(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
}

}  // namespace win32

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  if (!dc || !metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!win32::CurrentUiHost().TextMetrics(win32::FromHdc(dc)->font, metrics)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}
