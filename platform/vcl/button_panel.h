// The button panel: a frame holding speed buttons at the places they were
// designed for. A panel narrower than the design (the window of a small font)
// moves and narrows them so that every button stays inside it: the wide
// buttons give up room first, down to the narrowest one's width, and when
// that is not enough all of them shrink alike. A caption that no longer fits
// is cut as the speed button cuts it, whole in its tool tip.
#pragma once

#include <QFrame>
#include <QRect>

#include <vector>

class TButtonPanel : public QFrame {
 public:
  explicit TButtonPanel(QWidget* parent) : QFrame(parent) {}

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// Where buttons designed at designed (side by side, not overlapping, in any
// order) go in a panel width pixels wide, in the same order. The design's left
// margin is kept at the right as well; the tops and heights stay.
std::vector<QRect> FitButtons(const std::vector<QRect>& designed, int width);
