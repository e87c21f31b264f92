// The View menu's panel, Hex and Echo items: their place, their checks, and
// the settings a close writes for them.
#include "support/form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Clicks the View menu's items on a real form and compares what must agree: an item's check, the
// form's own state and the text of the settings file. A test that needs settings writes them
// first, because the form takes them when it is created, then triggers the actions and, where the
// file matters, closes the form before reading it back. Checks and States list panel, hex and echo
// in the same order, so their vectors can be compared directly.
class ViewMenuTest : public FormFixture {
 protected:
  // A file that can't be opened gives an empty string, the same as an empty file.
  std::string Settings() const {
    QFile file(dir.filePath("vellix.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  static std::vector<bool> Checks(TMainForm& f) {
    return {f.ViewMenu->ButtonPanel1->isChecked(), f.ViewMenu->Hex1->isChecked(),
            f.ViewMenu->Echo1->isChecked()};
  }
  // isVisibleTo asks whether the panel would show once the form does, so the answer holds for a
  // form that was never shown.
  static std::vector<bool> States(TMainForm& f) {
    return {f.Panel1->isVisibleTo(&f), f.FHex != 0, f.FEcho != 0};
  }
};

TEST_F(ViewMenuTest, TogglesComeFirstThenASeparatorThenTheModes) {
  TMainForm& f = Create();
  std::vector<std::string> captions;
  // Separators become a bar, which puts their positions under test along with the captions and the
  // shortcut text after a tab.
  for (QAction* a : f.ViewMenu->View1->actions())
    captions.push_back(a->isSeparator() ? "|" : a->text().toStdString());
  const std::vector<std::string> expected = {"Button panel",
                                             "Hex",
                                             "Echo",
                                             "|",
                                             "Plain text",
                                             "ANSI cursor sequences",
                                             "Terminal emulation (xterm)",
                                             "|",
                                             "Timestamps\tCtrl+Shift+T",
                                             "Classic colours",
                                             "|",
                                             "Zoom in\tCtrl++",
                                             "Zoom out\tCtrl+-",
                                             "Normal size\tCtrl+0",
                                             "Reset size",
                                             "|",
                                             "Plot\tCtrl+Shift+P",
                                             "&Export plot CSV...",
                                             "Save plot image..."};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(f.ViewMenu->View1->title(), "&View");
  for (QAction* a : {f.ViewMenu->ButtonPanel1, f.ViewMenu->Hex1, f.ViewMenu->Echo1})
    EXPECT_TRUE(a->isEnabled());
}

// The checks follow the settings at start, the menu's own clicks and the
// panel's buttons alike.
TEST_F(ViewMenuTest, ChecksFollowTheStateWhoeverChangesIt) {
  WriteSettings("[SETTINGS]\nPANEL=1\nHEX=1\nECHO=0\n");
  TMainForm& f = Create();
  EXPECT_EQ(Checks(f), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(States(f), Checks(f));

  // From panel 1, hex 1, echo 0 the two clicks give 0, 1, 1; hex is left alone to show that
  // neither click disturbs it.
  f.ViewMenu->ButtonPanel1->trigger();
  f.ViewMenu->Echo1->trigger();
  EXPECT_EQ(States(f), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Checks(f), States(f));

  // The handler is called directly, so the menu item's check follows only if the handler's own
  // path updates it.
  f.HexBtnClick(&f);  // the panel's button
  EXPECT_EQ(f.FHex, 0);
  EXPECT_FALSE(f.ViewMenu->Hex1->isChecked());
  EXPECT_EQ(f.HexBtn->FontColor(), clBlack);
  f.ViewMenu->Hex1->trigger();
  EXPECT_EQ(f.HexBtn->FontColor(), clRed);
}

// Showing the panel takes the window's extra height, hiding it gives it back.
TEST_F(ViewMenuTest, ThePanelKeepsTheWindowHeightItWasOpenedWith) {
  TMainForm& f = Create();
  const int hidden = f.FormHeight();
  f.ViewMenu->ButtonPanel1->trigger();
  const int shown = f.FormHeight();
  EXPECT_GT(shown, hidden);
  f.ViewMenu->ButtonPanel1->trigger();
  EXPECT_EQ(f.FormHeight(), hidden);
}

// On the narrow window of a small font every button of the panel stays
// inside the window and none covers another.
TEST_F(ViewMenuTest, EveryPanelButtonFitsTheWindowOfASmallFont) {
  for (const int size : {6, 7, 8, 1}) {
    SCOPED_TRACE(size);
    Discard();
    WriteSettings("[SETTINGS]\nPANEL=1\nFONTSIZE=" + std::to_string(size) + "\n");
    TMainForm& f = Create();
    f.show();
    // Pending layout and resize events must be handled first, or the geometry read below could be
    // stale.
    QApplication::processEvents();
    ASSERT_EQ(f.Panel1->width(), f.FormWidth());
    // Listed from left to right: the neighbour check below relies on this order.
    const TSpeedButton* const buttons[] = {f.ToggleDTR, f.ToggleRTS,   f.HexBtn,
                                           f.Echobtn,   f.ReceFileBtn, f.SendaFile};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
      SCOPED_TRACE(buttons[i]->Caption().toStdString());
      EXPECT_GE(buttons[i]->geometry().left(), 0);
      // QRect::right() is the last column covered, so in a window 300 wide it may be 298 at most,
      // which leaves column 299 free.
      EXPECT_LT(buttons[i]->geometry().right(), f.FormWidth() - 1);
      if (i > 0) {
        EXPECT_GT(buttons[i]->geometry().left(), buttons[i - 1]->geometry().right());
      }
    }
    // Room enough at 6 points for the captions, whole.
    if (size >= 6) {
      for (const TSpeedButton* button : buttons) EXPECT_EQ(button->text(), button->Caption());
    }
  }
}

TEST_F(ViewMenuTest, AChangedToggleIsWrittenAtCloseAndOnlyThen) {
  struct Case {
    const char* name;
    // Pointers to members, because the actions belong to a form that doesn't exist until the case
    // runs.
    std::vector<QAction * TViewMenu::*> clicks;
    std::vector<std::string> written;  // lines that must be in the file
    std::vector<std::string> absent;   // keys that must not be
  };
  const Case cases[] = {
      {"nothing changed", {}, {}, {"PANEL=", "HEX=", "ECHO="}},
      {"panel shown", {&TViewMenu::ButtonPanel1}, {"PANEL=1"}, {"HEX=", "ECHO="}},
      {"hex and echo on", {&TViewMenu::Hex1, &TViewMenu::Echo1}, {"HEX=1", "ECHO=1"}, {"PANEL="}},
      {"echo on and off again", {&TViewMenu::Echo1, &TViewMenu::Echo1}, {}, {"ECHO="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    // Holds none of the three keys, so one found after the close was written by this form.
    const std::string before = "[SETTINGS]\nCTSCTRL=0\n";
    WriteSettings(before);
    TMainForm& f = Create();
    for (auto item : c.clicks) ((*f.ViewMenu).*item)->trigger();
    CloseForm();
    const std::string after = Settings();
    // With no line expected, the whole file must be unchanged. Echo clicked twice goes 0, 1, 0 and
    // ends where it started, so a click alone causes no write.
    if (c.written.empty()) {
      EXPECT_EQ(after, before);
    }
    for (const std::string& line : c.written)
      EXPECT_NE(after.find(line), std::string::npos) << after;
    for (const std::string& key : c.absent) EXPECT_EQ(after.find(key), std::string::npos) << after;
  }

  // Switched back off later, it is written as off.
  Discard();
  WriteSettings("[SETTINGS]\nPANEL=1\nHEX=1\nECHO=1\n");
  TMainForm& f = Create();
  for (QAction* a : {f.ViewMenu->ButtonPanel1, f.ViewMenu->Hex1, f.ViewMenu->Echo1}) a->trigger();
  CloseForm();
  // The exact text also shows that the keys keep their order and that no others are added.
  EXPECT_EQ(Settings(), "[SETTINGS]\nPANEL=0\nHEX=0\nECHO=0\n");
}

}  // namespace
