// The port, device, baud and line commands of the main window, and the look
// of the menus and buttons that follows them.
#include "app/MainDlg.h"
#include "session/OpenError.h"

#include <QAction>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char* const kPortNames[] = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                  "COM6", "COM7", "COM8", "COM9"};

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

// Explains a failed open or reconfiguration in the box.
void TMainForm::ShowOpenError(std::int32_t code) {
  MessageBoxA(Handle(), OpenErrorText(FPort.get(), code).c_str(), "Error", MB_OK | MB_ICONHAND);
}
