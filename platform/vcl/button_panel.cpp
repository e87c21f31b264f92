/*
 * Fits a row of buttons into a panel that may be narrower than their design. On a resize the panel
 * gathers its direct speed-button children with their designed rectangles, hands those to
 * FitButtons and applies the result by index, so both lists must keep the same order. FitButtons
 * works through a left-to-right index list and returns the design unchanged when it fits.
 */
#include "vcl/button_panel.h"

#include "vcl/speed_button.h"

#include <algorithm>
#include <numeric>

std::vector<QRect> FitButtons(const std::vector<QRect>& designed, int width) {
  if (designed.empty()) return designed;
  std::vector<std::size_t> order(designed.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return designed[a].left() < designed[b].left(); });
  const int margin = designed[order.front()].left();
  const int designedRight = designed[order.back()].right() + 1;
  const int excess = designedRight + margin - width;
  if (excess <= 0) return designed;

  // Each button's room beyond the narrowest one's width.
  int narrowest = designed[order.front()].width();
  for (const QRect& r : designed) narrowest = std::min(narrowest, r.width());
  int spare = 0;
  for (const QRect& r : designed) spare += r.width() - narrowest;
  std::vector<int> widths(designed.size());
  int taken = 0;
  for (std::size_t i = 0; i < designed.size(); ++i) {
    const int room = designed[i].width() - narrowest;
    // The cut is in proportion to the button's room: widths 100, 60 and 60 with an excess of 30
    // give a spare of 40, so the first loses 30 * 40 / 40 = 30 and the others nothing. The min
    // stops a button at the narrowest width when the excess is larger than the spare.
    const int cut = spare == 0 ? 0 : std::min(room, excess * room / spare);
    widths[i] = designed[i].width() - cut;
    taken += cut;
  }
  // What the rounding left goes to the widest buttons, a pixel each.
  for (int left = std::min(excess, spare) - taken; left > 0;) {
    const auto widest = std::max_element(widths.begin(), widths.end());
    if (*widest <= narrowest) break;
    --*widest;
    --left;
  }
  // Side by side again, with the design's gaps.
  std::vector<QRect> placed(designed);
  int x = margin;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    if (k > 0) x += designed[i].left() - (designed[order[k - 1]].right() + 1);
    placed[i].moveLeft(x);
    placed[i].setWidth(widths[i]);
    x += widths[i];
  }
  // Still too wide: everything shrinks alike, the margins too.
  const int total = x + margin;
  if (total > width && total > 0) {
    for (QRect& r : placed) {
      // Scaling both edges keeps rounding from adding up along the row: with total 260 and width
      // 130, edges 10 and 110 become 5 and 55.
      const int left = r.left() * width / total;
      const int right = (r.right() + 1) * width / total;
      r.moveLeft(left);
      r.setWidth(std::max(1, right - left));
    }
  }
  return placed;
}

void TButtonPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const QList<TSpeedButton*> buttons = findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly);
  std::vector<QRect> designed;
  designed.reserve(static_cast<std::size_t>(buttons.size()));
  for (const TSpeedButton* button : buttons) designed.push_back(button->Designed());
  const std::vector<QRect> placed = FitButtons(designed, width());
  for (qsizetype i = 0; i < buttons.size(); ++i)
    buttons[i]->setGeometry(placed[static_cast<std::size_t>(i)]);
}
