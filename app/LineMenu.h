// The Line menu: data bits, parity, stop bits, the two flow controls, what
// Enter sends, the implicit CR and the break. A line choice applies to the
// open port at once and in place, as a rate change does (no close, nothing
// received or queued is lost, the tick runs on); with no port open it applies
// at the next open. A choice the device refuses leaves the port open with the
// settings it had, and a box names it. The menu holds its items; the port,
// what Enter sends and the implicit CR are the session's and the view's.
#pragma once

#include "port/LineSettings.h"

class QAction;
class QMenu;
class TMainForm;

class TLineMenu {
 public:
  // Adds the menu to the window's menu bar.
  explicit TLineMenu(TMainForm& form);

  QMenu* Line1 = nullptr;
  QAction* SendBreak1 = nullptr;

  void ChangeLine(const TLineSettings& line, const char* what);
  void SetEnterSends(TEnterSends enter);
  void ImplicitCR1Click();
  // One mark in each group; the break only with a port open.
  void CheckLineItems();
  // Holds the line in break; the session's tick ends it 250 ms later.
  void SendBreak1Click();

 private:
  TMainForm& FForm;
};
