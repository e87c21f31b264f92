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
  SearchBar = new TSearchBar(central);
  SearchBar->setFont(font());
  SearchBar->setFixedHeight(SearchBar->sizeHint().height());
  SearchBar->hide();
  SearchBar->OnFind = [this](const QString& text, bool matchCase, TSearchBar::TFindFrom from) {
    return FindText(text, matchCase, from);
  };
  SearchBar->OnClose = [this] { HideSearch(); };
  // Right below the screen, above the button panel and the status bar.
  layout->insertWidget(layout->indexOf(ClientArea) + 1, SendBytesBar);
  layout->insertWidget(layout->indexOf(ClientArea) + 1, SearchBar);
  KeyPreview->OnOwnKeys = [this](QWidget* target) {
    for (QWidget* bar : {static_cast<QWidget*>(SendBytesBar), static_cast<QWidget*>(SearchBar)})
      if (bar->isVisibleTo(this) && bar->isAncestorOf(target)) return true;
    return false;
  };
}

int TMainForm::FieldBarsHeight() const {
  int height = 0;
  for (const QWidget* bar : {static_cast<QWidget*>(SendBytesBar), static_cast<QWidget*>(SearchBar)})
    if (bar->isVisibleTo(this)) height += bar->height();
  return height;
}

void TMainForm::SendBytes1Click(TObject* Sender) {
  if (!SendBytesBar->isVisibleTo(this)) {
    SendBytesBar->show();
    FitFieldBars();
    KeepOnWorkArea(false);
  }
  // A text left unsent when the line was closed is selected, so that typing
  // replaces it rather than sending it with the next line.
  SendBytesBar->Edit->selectAll();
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
