// Search in the scrollback and the screen: newest match first, Return and F3
// older, Shift newer, case ignored unless asked, "No match", the match
// selected and scrolled into view; the match keeps its place as rows scroll
// and one whose row left the ring starts the search afresh.
#include "app/SearchBar.h"
#include "support/form_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

class SearchTest : public FormFixture {
 protected:
  // Kept: 0 "beta one", 1 "x", 2 "BETA two beta"; live: 3 "y", 4 "beta three", 5 "last".
  TMainForm& CreateFilled(int kept = 10) {
    WriteSettings("[SETTINGS]\nCTSCTRL=0\nLINES=3\nSCROLLBACK=" + std::to_string(kept) + "\n");
    TMainForm& f = Create();
    f.Timer1.stop();
    Receive(f, "beta one\r\nx\r\nBETA two beta\r\ny\r\nbeta three\r\nlast");
    QTest::keyClick(f.ClientArea, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.FieldBars->SearchBar->isVisibleTo(&f));
    return f;
  }
  void Receive(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f.Timer1);
  }
  // Where the match is, as "line:column", and that it is selected and shown.
  static std::string Match(const TMainForm& f) {
    if (!f.FieldBars->SearchBar->Result->text().isEmpty())
      return f.FieldBars->SearchBar->Result->text().toStdString();
    const std::int64_t top = f.FView.FScrollback.Pushed() - f.FView.FViewOffset;
    EXPECT_TRUE(f.FView.FMatchLine >= top && f.FView.FMatchLine < top + f.FLines) << "not in view";
    EXPECT_EQ(f.FView.SelectedText().toLower(), f.FieldBars->SearchBar->Edit->text().toLower());
    return std::to_string(f.FView.FMatchLine) + ":" + std::to_string(f.FView.FMatchColumn);
  }
};

TEST_F(SearchTest, ReturnAndF3GoOlderShiftGoesNewerAndMatchCaseNarrows) {
  TMainForm& f = CreateFilled();
  QLineEdit* edit = f.FieldBars->SearchBar->Edit;
  QTest::keyClicks(edit, QStringLiteral("beta"));
  EXPECT_EQ(Match(f), "4:0");
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string match;
  } steps[] = {
      {Qt::Key_Return, Qt::NoModifier, "2:9"},    {Qt::Key_Return, Qt::NoModifier, "2:0"},
      {Qt::Key_F3, Qt::NoModifier, "0:0"},        {Qt::Key_F3, Qt::NoModifier, "No match"},
      {Qt::Key_Return, Qt::ShiftModifier, "2:0"}, {Qt::Key_F3, Qt::ShiftModifier, "2:9"},
      {Qt::Key_F3, Qt::ShiftModifier, "4:0"},     {Qt::Key_Return, Qt::ShiftModifier, "No match"},
  };
  for (const auto& step : steps) {
    QTest::keyClick(edit, step.key, step.modifiers);
    EXPECT_EQ(Match(f), step.match) << QTest::toString(step.key) << " " << step.modifiers;
  }

  f.FieldBars->SearchBar->MatchCase->setChecked(true);
  edit->setText(QStringLiteral("BETA"));
  f.FieldBars->SearchBar->Find(ffNewest);
  EXPECT_EQ(Match(f), "2:0");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Match(f), "No match");
  QTest::keyClicks(edit, QStringLiteral("X"));
  EXPECT_EQ(Match(f), "No match");
  EXPECT_EQ(com2->written.size(), 0u) << "keys of the field reached the port";
}

TEST_F(SearchTest, AMatchKeepsItsPlaceAsRowsScrollAndOneDroppedFromTheRingStartsAfresh) {
  TMainForm& f = CreateFilled(4);
  QLineEdit* edit = f.FieldBars->SearchBar->Edit;
  QTest::keyClicks(edit, QStringLiteral("three"));
  EXPECT_EQ(Match(f), "4:5");
  Receive(f, "\r\nmore\r\nthree again\r\n");
  EXPECT_EQ(f.FView.SelectedText(), "three") << "the selection left its text";
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Match(f), "7:0");

  // The ring keeps 4 rows: line 4 and all before it leave it.
  edit->setText(QStringLiteral("beta"));
  f.FieldBars->SearchBar->Find(ffNewest);
  EXPECT_EQ(Match(f), "4:0");
  Receive(f, "1\r\n2\r\n3\r\n4\r\nbeta last\r\n");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Match(f), "12:0");
}

TEST_F(SearchTest, EscapeClosesTheFieldAndReturnsToTheLiveScreen) {
  TMainForm& f = CreateFilled();
  const int height = f.height();
  QTest::keyClicks(f.FieldBars->SearchBar->Edit, QStringLiteral("one"));
  EXPECT_EQ(Match(f), "0:5");
  EXPECT_GT(f.FView.FViewOffset, 0);
  QTest::keyClick(f.FieldBars->SearchBar->Edit, Qt::Key_Escape);
  EXPECT_FALSE(f.FieldBars->SearchBar->isVisibleTo(&f));
  EXPECT_EQ(f.FView.FViewOffset, 0);
  EXPECT_LT(f.height(), height);
  QTest::keyClick(f.ClientArea, Qt::Key_Z);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "z");
}

}  // namespace
