// Row times and the timestamps gutter: with a stepping local clock, each row
// gets the time of the block that first wrote to it, keeps it into the
// scrollback, and the gutter shows it without moving or adding to the text.
#include "support/form_fixture.h"
#include "win32/local_time.h"

#include <QImage>
#include <QTest>

#include <string>
#include <vector>

namespace {

class TimestampsTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    win32::SetLocalTimeSource([this] { return now; });
  }
  void TearDown() override {
    FormFixture::TearDown();
    win32::SetLocalTimeSource(nullptr);
  }
  void At(int second) { now.wSecond = static_cast<WORD>(second); }
  void DeliverAndTick(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f.Timer1);
  }
  // The kept rows' times, oldest first, then the live rows' ("-" for none).
  static std::vector<std::string> Times(const TMainForm& f) {
    std::vector<std::string> times;
    for (int age = f.FView.FScrollback.Count(); age >= 1; --age)
      times.push_back(Shown(f.FView.FScrollback.Time(age)));
    times.push_back("|");
    for (int row = 0; row < f.FLines; ++row) times.push_back(Shown(f.FView.FRowTimes.At(row)));
    return times;
  }
  static std::string Shown(TRowTime time) {
    return time == kNoRowTime ? "-" : FormatRowTime(time).mid(6).toStdString();
  }

  SYSTEMTIME now{2026, 12, 3, 16, 17, 18, 0, 250};
};

TEST_F(TimestampsTest, RowsTakeTheTimeOfTheirFirstByteAndKeepItIntoTheScrollback) {
  using V = std::vector<std::string>;
  for (const char* ansi : {"0", "2"}) {
    SCOPED_TRACE(std::string("ANSI=") + ansi);
    WriteSettings(std::string("[SETTINGS]\nCTSCTRL=0\nLINES=3\nECHO=1\nANSI=") + ansi + "\n");
    TMainForm& f = Recreate();
    f.Timer1.stop();
    At(8);
    DeliverAndTick(f, "one\r\n");
    EXPECT_EQ(Times(f), (V{"|", "08.250", "-", "-"}));
    At(9);
    DeliverAndTick(f, "tw");
    At(10);
    DeliverAndTick(f, "o\r\nthree\r\nfour");
    EXPECT_EQ(Times(f), (V{"08.250", "|", "09.250", "10.250", "10.250"}));
    At(11);
    DeliverAndTick(f, "\r\n");
    EXPECT_EQ(Times(f), (V{"08.250", "09.250", "|", "10.250", "10.250", "-"}));
    // What is typed is no received byte.
    QTest::keyClick(f.ClientArea, Qt::Key_X);
    EXPECT_EQ(f.FView.FRowTimes.At(2), kNoRowTime);
  }
}

TEST_F(TimestampsTest, TheGutterWidensTheWindowShowsTheTimesAndLeavesTheTextAlone) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\nLINES=3\n");
  TMainForm& f = Create();
  f.Timer1.stop();
  DeliverAndTick(f, "first\r\nsecond");
  const int width = f.width();
  const auto grabArea = [&] { return f.ClientArea->grab().toImage(); };
  const QImage before = grabArea();

  QTest::keyClick(f.ClientArea, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(f.ViewMenu->Timestamps1->isChecked());
  const int gutter = kGutterColumns * f.FCellWidth;
  EXPECT_EQ(f.width(), width + gutter);
  const QImage after = grabArea();
  // The screen's cells moved right by the gutter, unchanged.
  const QRect cells(f.FCellWidth, f.FCellHeight, 80 * f.FCellWidth, 3 * f.FCellHeight);
  EXPECT_EQ(after.copy(cells.translated(gutter, 0)), before.copy(cells));
  // Grey time in the gutter of the two rows that received, none in the third.
  const auto greyIn = [&](int row) {
    for (int y = f.FCellHeight * (row + 1); y < f.FCellHeight * (row + 2); ++y)
      for (int x = f.FCellWidth; x < f.FCellWidth + gutter; ++x)
        if (after.pixelColor(x, y) != QColor(Qt::black)) return true;
    return false;
  };
  EXPECT_TRUE(greyIn(0));
  EXPECT_TRUE(greyIn(1));
  EXPECT_FALSE(greyIn(2));
  // A selection made through the shifted cells copies the text alone.
  EXPECT_EQ(f.FView.CellAt(f.FView.ScreenLeft() + f.FCellWidth / 2, f.FCellHeight + 1).column, 0);
  f.FView.FSelAnchor = {0, 0};
  f.FView.FSelExtent = {1, 79};
  f.FView.FSelection = true;
  EXPECT_EQ(f.FView.SelectedText(), "first\nsecond");

  f.ViewMenu->Timestamps1->trigger();
  EXPECT_EQ(f.width(), width);
  EXPECT_FALSE(f.ViewMenu->Timestamps1->isChecked());
}

TEST_F(TimestampsTest, TheSettingIsReadAtStartAndWrittenAtCloseWhenSwitched) {
  const struct {
    const char* setting;
    int switches;
    const char* saved;  // the line after close, or "" when none was written
  } cases[] = {
      {"", 1, "TIMESTAMPS=1"},
      {"", 2, ""},
      {"TIMESTAMPS=1\n", 0, "TIMESTAMPS=1"},
      {"TIMESTAMPS=1\n", 1, "TIMESTAMPS=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + std::to_string(c.switches));
    Discard();
    WriteSettings(std::string("[SETTINGS]\nCTSCTRL=0\n") + c.setting);
    TMainForm& f = Create();
    EXPECT_EQ(f.ViewMenu->Timestamps1->isChecked(), c.setting[0] != '\0');
    for (int i = 0; i < c.switches; ++i) f.ViewMenu->Timestamps1->trigger();
    CloseForm();
    QFile file(dir.filePath("vellix.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    if (c.saved[0] != '\0')
      EXPECT_NE(text.find(c.saved), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("TIMESTAMPS"), std::string::npos) << text;
  }
}

}  // namespace
