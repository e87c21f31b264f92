// The find field below the screen: typing asks for a search from the newest
// row (OnFind with restart), Return and F3 for the next older match, Shift
// with either for the next newer one, "Match case" toggles case; Escape calls
// OnClose. The window finds and shows the match; the field shows "No match"
// when it says so.
#pragma once

#include "screen/Selection.h"

#include <QFrame>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

class TSearchBar : public QFrame {
 public:
  explicit TSearchBar(QWidget* parent);

  // True when found.
  std::function<bool(const QString& text, bool matchCase, TFindFrom from)> OnFind;
  std::function<void()> OnClose;

  QLineEdit* Edit = nullptr;
  QCheckBox* MatchCase = nullptr;
  QLabel* Result = nullptr;  // "No match", or empty

  void Find(TFindFrom from);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
