#include "app/FieldBars.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"
#include "app/SearchBar.h"
#include "app/SendBytesBar.h"

#include <QLineEdit>
#include <QVBoxLayout>

TFieldBars::TFieldBars(TMainForm& form, QWidget* central) : FForm(form) {
  // The key after the tab is shown beside the item; the key preview, not a
  // shortcut, acts on it.
  SendBytes1 = AddItem(FForm.TransferMenu->Transfer1, QStringLiteral("Send bytes...\tCtrl+Shift+H"),
                       [this] { SendBytes1Click(); });
  SendBytesBar = new TSendBytesBar(central);
  SendBytesBar->Encoding = [this] { return FForm.TypedEncoding(); };
  SendBytesBar->OnSend = [this](const QByteArray& bytes) { FForm.SendBytesAsTyped(bytes); };
  SendBytesBar->OnClose = [this] { HideSendBytes(); };
  SearchBar = new TSearchBar(central);
  SearchBar->OnFind = [this](const QString& text, bool matchCase, TFindFrom from) {
    return FForm.FView.FindText(text, matchCase, from);
  };
  SearchBar->OnClose = [this] { HideSearch(); };
  // Right below the screen, above the button panel and the status bar.
  auto* layout = static_cast<QVBoxLayout*>(central->layout());
  FBars = {SendBytesBar, SearchBar};
  for (TFieldBar* bar : FBars) {
    bar->setFont(FForm.font());
    bar->setFixedHeight(bar->sizeHint().height());
    bar->hide();
    layout->insertWidget(layout->indexOf(FForm.ClientArea) + 1, bar);
  }
  FForm.KeyPreview->OnOwnKeys = [this](QWidget* target) {
    for (TFieldBar* bar : FBars)
      if (bar->isVisibleTo(&FForm) && bar->isAncestorOf(target)) return true;
    return false;
  };
}

int TFieldBars::Height() const {
  int height = 0;
  for (const TFieldBar* bar : FBars)
    if (bar->isVisibleTo(&FForm)) height += bar->height();
  return height;
}

void TFieldBars::Show(TFieldBar* bar) {
  if (!bar->isVisibleTo(&FForm)) {
    bar->show();
    FForm.FitFieldBars();
    FForm.KeepOnWorkArea(false);
  }
  bar->Edit->setFocus();
}

bool TFieldBars::Hide(TFieldBar* bar) {
  if (!bar->isVisibleTo(&FForm)) return false;
  bar->hide();
  FForm.FitFieldBars();
  return true;
}

// A text left unsent when the line was closed is selected, so that typing
// replaces it rather than sending it with the next line.
void TFieldBars::SendBytes1Click() {
  Show(SendBytesBar);
  SendBytesBar->Edit->selectAll();
}

void TFieldBars::HideSendBytes() {
  if (Hide(SendBytesBar)) FForm.ClientArea->setFocus();
}

void TFieldBars::Find1Click() {
  Show(SearchBar);
  SearchBar->Edit->selectAll();
}

// The match is let go and the live screen shown again.
void TFieldBars::HideSearch() {
  if (!Hide(SearchBar)) return;
  FForm.FView.EndSearch();
  FForm.ClientArea->setFocus();
}
