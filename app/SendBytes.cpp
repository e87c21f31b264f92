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
  SearchBar->OnFind = [this](const QString& text, bool matchCase, TFindFrom from) {
    return FView.FindText(text, matchCase, from);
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

// A bar shown below the screen: the window grows by its height, the screen
// keeps its rows.
void TMainForm::ShowFieldBar(QWidget* bar) {
  if (bar->isVisibleTo(this)) return;
  bar->show();
  FitFieldBars();
  KeepOnWorkArea(false);
}

void TMainForm::SendBytes1Click(TObject* Sender) {
  ShowFieldBar(SendBytesBar);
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
  if (FSession.RefuseKeyDuringTransfer()) return;
  SendTyped(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (FEcho != 0) {
    FView.Feed(reinterpret_cast<const BYTE*>(bytes.constData()),
               static_cast<std::size_t>(bytes.size()), 0);
    FView.PaintChanges();
  }
}

TTextBytes TMainForm::TypedEncoding() const {
  return FView.Backend().Utf8() ? TTextBytes::Utf8 : TTextBytes::Cp1252;
}

void TMainForm::Find1Click(TObject* Sender) {
  ShowFieldBar(SearchBar);
  SearchBar->Edit->setFocus();
  SearchBar->Edit->selectAll();
}

void TMainForm::HideSearch() {
  if (!SearchBar->isVisibleTo(this)) return;
  SearchBar->hide();
  FitFieldBars();
  FView.EndSearch();
  ClientArea->setFocus();
}
