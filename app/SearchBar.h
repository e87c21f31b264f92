// The find field below the screen: typing asks for a search from the newest
// row (OnFind with restart), Return and F3 for the next older match, Shift
// with either for the next newer one, "Match case" toggles case; Escape calls
// OnClose. The window finds and shows the match; the field shows "No match"
// when it says so.
#pragma once

#include "app/FieldBar.h"
#include "screen/Selection.h"

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;

class TSearchBar : public TFieldBar {
 public:
  explicit TSearchBar(QWidget* parent);

  // True when found.
  std::function<bool(const QString& text, bool matchCase, TFindFrom from)> OnFind;
  std::function<void()> OnClose;

  QCheckBox* MatchCase = nullptr;
  QLabel* Result = nullptr;  // "No match", or empty

  void Find(TFindFrom from);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
