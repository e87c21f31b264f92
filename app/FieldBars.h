// The fields below the screen: the send-bytes line (Ctrl+Shift+H and the
// Transfer menu's "Send bytes...") and the find field (Ctrl+Shift+F). Shown,
// a bar takes the keys and the window grows by its height, so the screen
// keeps its rows; Escape hides it and gives the keys back to the screen. The
// send-bytes line's bytes go out as typed keys; the find field's searches
// are the view's.
#pragma once

#include <QList>

class QAction;
class QWidget;
class TFieldBar;
class TMainForm;
class TSearchBar;
class TSendBytesBar;

class TFieldBars {
 public:
  // Makes the bars, hidden, right below the screen in central's layout, and
  // adds "Send bytes..." to the Transfer menu.
  TFieldBars(TMainForm& form, QWidget* central);

  QAction* SendBytes1 = nullptr;
  TSendBytesBar* SendBytesBar = nullptr;
  TSearchBar* SearchBar = nullptr;

  void SendBytes1Click();
  void HideSendBytes();
  void Find1Click();
  void HideSearch();
  // The height of the bars shown.
  int Height() const;

 private:
  void Show(TFieldBar* bar);
  // Hides a bar that shows; false when it did not.
  bool Hide(TFieldBar* bar);

  TMainForm& FForm;
  QList<TFieldBar*> FBars;
};
