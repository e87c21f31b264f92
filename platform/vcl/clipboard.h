// The desktop's clipboard as the toolkit's Clipboard() object has it: its text
// as AsText. Beside it, the selection of the X desktop (the "primary
// selection": what was selected last, pasted with the middle button). On a
// desktop without one, SelectionText is empty and SetSelectionText does
// nothing.
#pragma once

#include <QString>

class TClipboard {
 public:
  QString AsText() const;
  void SetAsText(const QString& text);
  QString SelectionText() const;
  void SetSelectionText(const QString& text);
};

TClipboard& Clipboard();
