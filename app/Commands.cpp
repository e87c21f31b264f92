// The port, device, baud and line commands of the main window, and the look
// of the menus and buttons that follows them.
#include "app/MainDlg.h"

#include <QAction>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Details of an access-denied open: the port's name, then the device's group
// twice.
constexpr char kLockedDetail[] = "%s hardware is not available (is locked by another device).";
constexpr char kJoinGroupDetail[] =
    "Access to %s was denied: be a member of the group %s (sudo adduser $USER %s), then log in "
    "again.";
constexpr char kNoAccessDetail[] =
    "Access to %s was denied: its device does not let you read and write it.";

const char* const kPortNames[] = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                  "COM6", "COM7", "COM8", "COM9"};

// What an open that failed with code found at the device's path, in plain
// words; nullptr where the box's text says all there is.
const char* PlainOpenFailure(std::int32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "no such device";
    case ERROR_INVALID_FUNCTION:
      return "not a serial device";
    default:
      return nullptr;
  }
}

// Checks the one item whose text equals text; an unknown text checks none.
void CheckMatching(QAction* const* items, const char* const* texts, int count, const char* text) {
  for (int i = 0; i < count; ++i) {
    if (items[i] == nullptr) continue;
    items[i]->setCheckable(true);
    items[i]->setChecked(text != nullptr && std::strcmp(text, texts[i]) == 0);
  }
}

}  // namespace

// Closes the port and opens the named one; the timer runs only while a port
// is open, so it is stopped around the change. The port in use chosen again
// only beeps, unless it is closed (a failed open: the choice tries again) or
// its device vanished: then it is opened afresh.
void TMainForm::ChangePort(const char* name) {
  if (FPort == nullptr || name == nullptr ||
      (std::strcmp(name, FPort->Name()) == 0 && FPort->IsOpen() && FPort->Detached() == 0)) {
    MessageBeep(kDefaultBeep);
    return;
  }
  SwitchPort(name);
}

void TMainForm::SwitchPort(const char* name) {
  Timer1.stop();
  const bool opened = FSession.Reopen(name);
  if (opened) {
    Timer1.start();
    DeviceItem->KeepOpenedDevice();
  }
  FInTick = 0;
  BuildStatusText();
  if (!opened) ShowOpenError(FPort->LastError());
  EnablePortControls();
  StatusBar->Invalidate();
  CheckPortItems(FPort->Name());
  FSession.ReportPortLoss();
}

// Sets the rate of the open port, or opens the closed port at that rate. The
// timer keeps running meanwhile, also while the error box is open.
void TMainForm::ChangeBaud(const char* rate) {
  if (FPort == nullptr || rate == nullptr) {
    MessageBeep(kDefaultBeep);
    return;
  }
  // The rate in force chosen again changes nothing on an open port; on a
  // closed one it tries the open again.
  if (std::strcmp(rate, FPort->Baud()) == 0 && FPort->IsOpen()) return;
  const std::int32_t result = FSession.ChangeRate(rate);
  if (result < 0) ShowOpenError(FPort->LastError());
  if (result >= 0) {
    Timer1.start();
    DeviceItem->KeepOpenedDevice();
  } else {
    Timer1.stop();
  }
  EnablePortControls();
  BuildStatusText();
  CheckBaudItems(FPort->Baud());
  StatusBar->Invalidate();
  FSession.ReportPortLoss();
}

void TMainForm::NCOM1Click(TObject* Sender) {
  ChangePort("COM1");
}
void TMainForm::NCOM2Click(TObject* Sender) {
  ChangePort("COM2");
}
void TMainForm::NCOM3Click(TObject* Sender) {
  ChangePort("COM3");
}
void TMainForm::NCOM4Click(TObject* Sender) {
  ChangePort("COM4");
}
void TMainForm::NCOM5Click(TObject* Sender) {
  ChangePort("COM5");
}
void TMainForm::NCOM6Click(TObject* Sender) {
  ChangePort("COM6");
}
void TMainForm::NCOM7Click(TObject* Sender) {
  ChangePort("COM7");
}
void TMainForm::NCOM8Click(TObject* Sender) {
  ChangePort("COM8");
}
void TMainForm::NCOM9Click(TObject* Sender) {
  ChangePort("COM9");
}

// The toggles go by the state the port object last set, not by a fresh
// reading of the line.
void TMainForm::ToggleDTRClick(TObject* Sender) {
  if (FPort != nullptr) {
    if (FPort->DTR())
      FPort->ClearDTR();
    else
      FPort->SetDTR();
  }
  StatusBar->Invalidate();
}

void TMainForm::ToggleRTSClick(TObject* Sender) {
  if (FPort != nullptr) {
    if (FPort->RTS())
      FPort->ClearRTS();
    else
      FPort->SetRTS();
  }
  StatusBar->Invalidate();
}

// Hex and echo apply to later bytes only: the screen is not redrawn, but in
// the emulation, where hex mode is a view of its own (TTerminalView::SetHex).
void TMainForm::HexBtnClick(TObject* Sender) {
  const std::int32_t hex = FHex != 0 ? 0 : 1;
  FHex = hex;
  UpdateToggleButtons();
  FView.SetHex(hex);
}

void TMainForm::EchobtnClick(TObject* Sender) {
  FEcho = FEcho != 0 ? 0 : 1;
  UpdateToggleButtons();
}

// DTR stays low for as long as the box is open; the timer keeps running, so
// received data goes on arriving meanwhile.
void TMainForm::Disconnect1Click(TObject* Sender) {
  if (FPort == nullptr || !FPort->IsOpen()) return;
  FPort->ClearDTR();
  StatusBar->Invalidate();
  MessageBoxA(Handle(), "Disconnecting ...\n\rDisable DTR", "Message", MB_OK | MB_ICONEXCLAMATION);
  FPort->SetDTR();
  StatusBar->Invalidate();
}

void TMainForm::UpdateToggleButtons() {
  Echobtn->SetFontColor(FEcho != 0 ? clRed : clBlack);
  Echobtn->Repaint();
  HexBtn->SetFontColor(FHex != 0 ? clRed : clBlack);
  HexBtn->Repaint();
  if (ViewMenu) ViewMenu->CheckViewItems();
}

// A text that is none of the menu's rates checks none.
void TMainForm::CheckBaudItems(const char* text) {
  const QAction* const chosen = RateItem(text);
  for (QAction* action : RateItems) action->setChecked(action == chosen);
}

void TMainForm::CheckPortItems(const char* name) {
  QAction* const items[] = {COM11, COM21, COM31, COM41, COM51, COM61, COM71, COM81, COM91};
  static_assert(std::size(items) == std::size(kPortNames));
  CheckMatching(items, kPortNames, static_cast<int>(std::size(items)), name);
}

// The controls that need an open port; Hex, Echo and the menus stay enabled.
void TMainForm::EnablePortControls() {
  const bool open = FPort != nullptr && FPort->IsOpen();
  const bool lines = open && FPort->Link().Kind != COMMLINK_TCP;
  Send1->setEnabled(open);
  Disconnect1->setEnabled(open);
  ToggleDTR->setEnabled(lines);
  ToggleRTS->setEnabled(lines);
  SendaFile->setEnabled(open);
  ReceFileBtn->setEnabled(open);
  TransferMenu->UpdateTransferItems();
  LineMenu->CheckLineItems();
}

// Explains a failed open or reconfiguration. Both texts are cut to their
// buffers, whatever the length of the port's name. Access denied stands both
// for a port held by another program and for a device the user may not open;
// the platform tells which, and only the first is "locked".
void TMainForm::ShowOpenError(std::int32_t code) {
  char group[128] = {};
  const bool permission =
      code == ERROR_ACCESS_DENIED && GetCommPermissionGroupA(group, sizeof group);
  const char* detail;
  switch (code) {
    case oeBaudRate:
    case oeSettingsRefused:
      detail = "%s baud rate is unsupported.";
      break;
    case oeByteSize:
      detail = "The specified byte size for %s is invalid.";
      break;
    case oeHardware:
      detail = kLockedDetail;
      break;
    case ERROR_ACCESS_DENIED:
      detail = !permission ? kLockedDetail : group[0] != '\0' ? kJoinGroupDetail : kNoAccessDetail;
      break;
    case oeDefault:
      detail = "The default parameters for %s are in error.";
      break;
    case oeMemory:
      detail = "The function cannot allocate the queues for %s.";
      break;
    case oeNotOpen:
      detail = "%s is not open.";
      break;
    case oeAlreadyOpen:
      detail = "%s is already open.";
      break;
    case ERROR_DEVICE_NOT_CONNECTED:
      detail = "The device of %s is not connected.";
      break;
    case WSAECONNREFUSED:
      detail = "%s: the connection to %s was refused.";
      break;
    case WSAHOST_NOT_FOUND:
      detail = "%s: no such host in %s.";
      break;
    case WSAENETUNREACH:
      detail = "%s: %s cannot be reached (network unreachable).";
      break;
    case WSAETIMEDOUT:
      detail = "%s: %s did not answer within 10 seconds (timed out).";
      break;
    case WSAECONNRESET:
      detail = "%s: %s closed the connection.";
      break;
    case ERROR_NOT_SUPPORTED:
      detail = "%s: %s offers no serial-port control (RFC 2217).";
      break;
    case ERROR_BAD_NET_RESP:
      detail = "%s: %s answered with a broken telnet negotiation.";
      break;
    default:
      detail = "The %s identifier is invalid or unsupported.";
      break;
  }
  const char* name = FPort != nullptr ? FPort->Name() : "";
  // A network port's failures name its host and port.
  if (!permission) {
    char path[160] = {};
    GetCommPortPathA(name, path, sizeof path);
    const char* scheme = std::strstr(path, "://");
    std::snprintf(group, sizeof group, "%s", scheme != nullptr ? scheme + 3 : path);
  }
  char detailText[256];
  std::snprintf(detailText, sizeof detailText, detail, name, group, group);
  // A port name that leads to a device that is not there (or is no serial
  // device) is a good name: the box names the path looked for instead, so
  // the user can see whether the name leads where they meant.
  char device[kDevicePathSize] = {};
  const char* reason = PlainOpenFailure(code);
  if (reason != nullptr && FPort != nullptr && !FPort->NameCut() &&
      GetCommPortPathA(name, device, sizeof device) != 0)
    std::snprintf(detailText, sizeof detailText, "%s: %s", device, reason);
  char text[256];
  // A cut text is still shown: both results are at most 255 characters.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  std::snprintf(text, sizeof text, "Cannot open %s.\n\r%s", name, detailText);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
}
