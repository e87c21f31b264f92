// The send-bytes line in the window: shown below the screen by Ctrl+Shift+H
// and "Send bytes...", the window growing by its height so the screen keeps
// its rows; its bytes go out as typed keys, and Escape gives the keys back to
// the screen.
#include "app/MainDlg.h"
#include "app/SendBytesBar.h"

#include <QLineEdit>
#include <QVBoxLayout>

void TMainForm::CreateFieldBars(QWidget* central) {
  auto* layout = static_cast<QVBoxLayout*>(central->layout());
  SendBytesBar = new TSendBytesBar(central);
  SendBytesBar->setFont(font());
  SendBytesBar->setFixedHeight(SendBytesBar->sizeHint().height());
  SendBytesBar->hide();
  SendBytesBar->Encoding = [this] { return TypedEncoding(); };
  SendBytesBar->OnSend = [this](const QByteArray& bytes) { SendBytesAsTyped(bytes); };
  SendBytesBar->OnClose = [this] { HideSendBytes(); };
  // Right below the screen, above the button panel and the status bar.
  layout->insertWidget(layout->indexOf(ClientArea) + 1, SendBytesBar);
  KeyPreview->OnOwnKeys = [this](QWidget* target) {
    return SendBytesBar->isVisibleTo(this) && SendBytesBar->isAncestorOf(target);
  };
}

int TMainForm::FieldBarsHeight() const {
  return SendBytesBar->isVisibleTo(this) ? SendBytesBar->height() : 0;
}

void TMainForm::SendBytes1Click(TObject* Sender) {
  if (!SendBytesBar->isVisibleTo(this)) {
    SendBytesBar->show();
    FitFieldBars();
    KeepOnWorkArea(false);
  }
  SendBytesBar->Edit->setFocus();
}

void TMainForm::HideSendBytes() {
  if (!SendBytesBar->isVisibleTo(this)) return;
  SendBytesBar->hide();
  FitFieldBars();
  ClientArea->setFocus();
}

// As FormKeyPress does for one byte: refused while a transfer runs, shown in
// the local colour when echo is on, open port or not.
void TMainForm::SendBytesAsTyped(const QByteArray& bytes) {
  if (RefuseKeyDuringTransfer()) return;
  SendTyped(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (FEcho != 0) {
    FeedScreen(reinterpret_cast<const BYTE*>(bytes.constData()),
               static_cast<std::size_t>(bytes.size()), 0);
    PaintChanges();
  }
}

TTextBytes TMainForm::TypedEncoding() const {
  return FVtermScreen != nullptr ? TTextBytes::Utf8 : TTextBytes::Cp1252;
}
