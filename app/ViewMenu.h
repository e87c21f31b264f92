// The View menu: the button panel, Hex and Echo (the panel's toggles as menu
// items, so that they need no panel), the screen modes of the ANSI setting
// (plain text 0, ANSI cursor sequences 1, terminal emulation 2; a switch
// clears the screen and keeps the rows scrolled off), and the timestamps
// gutter, the emulation's classic colours and the screen's size. The panel,
// hex, echo and mode are written at close when they changed (SaveSettings),
// TIMESTAMPS, CLASSICCOLOURS, COLUMNS and LINES too.
#pragma once

#include <cstdint>

class QAction;
class QMenu;
class TMainForm;

class TViewMenu {
 public:
  // Adds the menu to the window's menu bar.
  explicit TViewMenu(TMainForm& form);

  QMenu* View1 = nullptr;
  // Checked while the panel shows, hex or echo is on.
  QAction *ButtonPanel1 = nullptr, *Hex1 = nullptr, *Echo1 = nullptr;
  // One checked: the mode in force.
  QAction *PlainText1 = nullptr, *AnsiCursor1 = nullptr, *TerminalEmulation1 = nullptr;
  // View > "Timestamps", also Ctrl+Shift+T.
  QAction* Timestamps1 = nullptr;
  // Checked: the emulation's default text in the received red rather than
  // light grey.
  QAction* ClassicColours1 = nullptr;
  // View > "Reset size": back to the default screen of 80 x 24.
  QAction* ResetSize1 = nullptr;
  // Zoom in, out and back to the default font size (Ctrl++, Ctrl+-, Ctrl+0).
  QAction *ZoomIn1 = nullptr, *ZoomOut1 = nullptr, *NormalSize1 = nullptr;

  // The panel shown or hidden; the window keeps the height the font gives
  // it with or without the panel.
  void ButtonPanel1Click();
  void CheckViewItems();
  void SetScreenMode(std::int32_t ansi);
  void CheckModeItems();
  // The gutter shown or hidden: the window grows or shrinks by its width.
  void Timestamps1Click();

 private:
  TMainForm& FForm;
};
