// A status bar of panels as the toolkit has it: each panel has a width, an
// alignment and either owner drawing (OnDrawPanel with the bar's Canvas and
// the panel's rectangle, on a button-face background) or a plain text that the
// bar draws itself. The last panel reaches to the right end of the bar, and
// keeps at least its own Width while a panel with a MinWidth can give up room
// for it on a narrow bar. A text too long for its panel is cut with an
// ellipsis; the whole text is the panel's tool tip (Hint, which the owner of
// a drawn panel sets itself).
#pragma once

#include "vcl/canvas.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanel {
  int Index = 0;
  int Width = 50;
  TAlignment Alignment = taLeftJustify;
  TStatusPanelStyle Style = psText;
  QString Text;
  int MinWidth = 0;  // 0: the panel keeps its Width on a narrow bar
  QString Hint;      // an owner-drawn panel's tool tip; empty: none
};

class TStatusBar : public QWidget {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  TStatusPanel& AddPanel(int width, TAlignment alignment, TStatusPanelStyle style,
                         const QString& text);
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TStatusPanel& Panel(int index) { return FPanels.at(index); }
  // Sets a panel's text and repaints the bar when it changed.
  void SetPanelText(int index, const QString& text);
  QString PanelText(int index) const { return FPanels.at(index).Text; }
  QRect PanelRect(int index) const;
  // The tool tip of the panel at a point of the bar: a plain panel's whole
  // text when it is cut, a drawn panel's Hint; empty for none.
  QString HintAt(const QPoint& at) const;
  // A plain panel's text as drawn into its rectangle, cut to fit.
  QString ShownText(int index) const;
  void Invalidate() { update(); }

  TCanvas Canvas;
  std::function<void(TStatusBar* bar, TStatusPanel& panel, const QRect& rect)> OnDrawPanel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::vector<TStatusPanel> FPanels;
};
