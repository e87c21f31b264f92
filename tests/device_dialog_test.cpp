// The device dialog: the component on a scripted host, and the desktop's
// dialog driven with real key and mouse events.
#include "testing/dialog_script.h"
#include "vcl/device_dialog.h"
#include "vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using win32::SerialDeviceInfo;

// Tests choosing a serial device at three levels. First TDeviceDialog takes answers queued in a
// DialogScript, so its trimming and cancel rules run without a window. Then DevicePickerTest shows
// a TDevicePicker without a modal loop and sends it key and mouse events, reading the result from
// its path field, its list and result(). Last, the desktop's host opens the picker modally, which
// blocks the caller, so a timer has to act on it from inside that loop.
const std::vector<SerialDeviceInfo> kDevices = {
    {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0", "ftdi_sio",
     "0403:6001", "FT232R USB UART"},
    {"/dev/ttyACM0", "/dev/ttyACM0", "cdc_acm", "2341:0043", "Arduino Uno"},
    {"/dev/ttyS0", "/dev/ttyS0", "serial", "", ""},
};

TEST(DeviceDialogTest, ExecuteTakesTheHostsPathWithoutBlanks) {
  testing_seams::DialogScript script;
  struct Case {
    std::optional<std::string> answer;
    bool chosen;
    const char* fileName;  // afterwards
  };
  const Case cases[] = {
      {" /dev/pts/3 ", true, "/dev/pts/3"},
      {std::nullopt, false, "/dev/pts/3"},  // cancelled: unchanged
      {" \t", false, "/dev/pts/3"},         // nothing chosen
      {"/dev/ttyUSB0", true, "/dev/ttyUSB0"},
  };
  // One dialog serves all the cases, so their order matters: the second and third rows expect the
  // /dev/pts/3 that the first one left in FileName.
  TDeviceDialog dialog;
  dialog.FileName = "/dev/ttyS1";
  // The path each Execute() should open at, which is the result of the case before it: /dev/ttyS1,
  // then /dev/pts/3 three times. The loop also adds the last case's result, /dev/ttyUSB0, which no
  // compared showing starts from, so it is popped again.
  std::vector<std::string> startedAt = {"/dev/ttyS1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancel)"));
    script.devicePaths.push_back(c.answer);
    EXPECT_EQ(dialog.Execute(), c.chosen);
    EXPECT_EQ(dialog.FileName.toStdString(), c.fileName);
    startedAt.push_back(c.fileName);
  }
  startedAt.pop_back();
  EXPECT_EQ(script.deviceDialogsAt, startedAt);
  EXPECT_FALSE(dialog.Execute()) << "no answer left: cancel";
}

class DevicePickerTest : public ::testing::Test {
 protected:
  // Shows the dialog as the desktop does and waits until it has the keyboard.
  void Show(const std::vector<SerialDeviceInfo>& devices, const QString& current) {
    // When a test calls Show() again, the assignment destroys the previous picker, so widget
    // pointers taken from that one must be fetched anew.
    picker = std::make_unique<TDevicePicker>(devices, current);
    picker->show();
    picker->activateWindow();
    // Key events and focus checks need an active window. A failed ASSERT leaves only Show(), not
    // the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
  }
  // The rectangle is in the coordinates of the list's viewport, so clicks at this point must be
  // sent to DeviceList->viewport(), not to the list itself.
  QPoint RowCentre(int row) const {
    return picker->DeviceList->visualItemRect(picker->DeviceList->topLevelItem(row)).center();
  }
  QPushButton* Ok() const { return picker->Buttons->button(QDialogButtonBox::Ok); }

  std::unique_ptr<TDevicePicker> picker;
};

TEST_F(DevicePickerTest, RowsShowWhatTheSystemTellsAndTheCurrentDeviceStandsOut) {
  Show(kDevices, "/dev/ttyACM0");
  QTreeWidget& list = *picker->DeviceList;
  ASSERT_EQ(list.topLevelItemCount(), 3);
  auto texts = [&](int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < TDevicePicker::dcCount; ++c)
      cells.push_back(list.topLevelItem(row)->text(c).toStdString());
    return cells;
  };
  EXPECT_EQ(texts(0), (std::vector<std::string>{kDevices[0].path, "/dev/ttyUSB0", "ftdi_sio",
                                                "0403:6001", "FT232R USB UART"}));
  // The second column stays empty when the device's own path already says the same, as for
  // /dev/ttyS0; row 0 fills it because its path is a by-id name.
  EXPECT_EQ(texts(2), (std::vector<std::string>{"/dev/ttyS0", "", "serial", "", ""}));
  EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
  EXPECT_EQ(picker->ListLabel->text(), "Serial devices present:");

  // The field holds the current device, all of it selected, with the keyboard.
  EXPECT_EQ(picker->PathEdit->text(), "/dev/ttyACM0");
  EXPECT_EQ(picker->PathEdit->selectedText(), "/dev/ttyACM0");
  EXPECT_EQ(QApplication::focusWidget(), picker->PathEdit);
}

// A device plugged in or pulled while the dialog is open shows without
// reopening it: the first adapter even makes dev/serial/by-id. What the user
// typed stays in the field, and the row it names is marked.
TEST_F(DevicePickerTest, PluggedAndPulledDevicesShowWhileOpen) {
  // A temporary folder plays the root of the file system, so plain files can stand for devices.
  // The listed paths leave this root out.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  auto make = [&](const QString& path) {
    QDir().mkpath(QFileInfo(root.filePath(path)).path());
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  make("dev/ttyACM0");
  Show(win32::ListSerialDevices(root.path().toStdString()), "/dev/ttyACM0");
  picker->WatchDevices(root.path().toStdString());
  ASSERT_EQ(picker->DeviceList->topLevelItemCount(), 1);
  // The current path is selected when the dialog opens, so typing replaces it. The device named
  // here does not exist yet.
  QTest::keyClicks(picker->PathEdit, "/dev/ttyUSB0");

  const auto rows = [&] {
    std::vector<std::string> paths;
    for (int i = 0; i < picker->DeviceList->topLevelItemCount(); ++i)
      paths.push_back(picker->DeviceList->topLevelItem(i)->text(0).toStdString());
    return paths;
  };
  make("dev/ttyUSB0");
  ASSERT_TRUE(QDir().mkpath(root.filePath("dev/serial/by-id")));
  // The relative link leads from dev/serial/by-id back to dev/ttyUSB0 inside the temporary root.
  // The adapter then has two names but is expected as one row, under the by-id one.
  ASSERT_TRUE(QFile::link("../../ttyUSB0", root.filePath("dev/serial/by-id/usb-Maker_UART-if00")));
  const std::vector<std::string> plugged = {"/dev/serial/by-id/usb-Maker_UART-if00",
                                            "/dev/ttyACM0"};
  // The wait runs the event loop, which lets the picker notice the change, and ends as soon as the
  // rows match.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == plugged; }, 10000));
  EXPECT_EQ(picker->PathEdit->text(), "/dev/ttyUSB0");
  ASSERT_NE(picker->DeviceList->currentItem(), nullptr);
  // The field says /dev/ttyUSB0 while the row shows the link's name: the row is matched by the
  // device the link leads to, not by its text.
  EXPECT_EQ(picker->DeviceList->currentItem()->text(0), "/dev/serial/by-id/usb-Maker_UART-if00");

  ASSERT_TRUE(QFile::remove(root.filePath("dev/ttyACM0")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }, 10000));
  EXPECT_EQ(picker->PathEdit->text(), "/dev/ttyUSB0");
}

TEST_F(DevicePickerTest, TypedPathReplacesTheCurrentOneAndEnterChoosesIt) {
  Show({}, "/dev/ttyS1");
  EXPECT_EQ(picker->ListLabel->text(), "No serial devices found.");
  // Sent to whichever widget has the focus, not to PathEdit by name, so this also proves that a
  // user can type at once.
  QTest::keyClicks(QApplication::focusWidget(), "/dev/pts/7");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(picker->result(), QDialog::Accepted);
  EXPECT_EQ(picker->Path(), "/dev/pts/7");
}

TEST_F(DevicePickerTest, BlankFieldChoosesNothing) {
  Show(kDevices, "/dev/ttyS1");
  QTest::keyClicks(picker->PathEdit, "  ");  // replaces the selected text
  EXPECT_FALSE(Ok()->isEnabled());
  QTest::keyClick(picker->PathEdit, Qt::Key_Return);
  // result() is Rejected from the start, so only visibility shows that Enter left the dialog open.
  EXPECT_TRUE(picker->isVisible());
  EXPECT_NE(picker->result(), QDialog::Accepted);
  QTest::keyClicks(picker->PathEdit, "x");
  EXPECT_TRUE(Ok()->isEnabled());
}

TEST_F(DevicePickerTest, ARowClickedFillsTheFieldAndADoubleClickOrEnterChoosesIt) {
  enum How { kClickThenOk, kDoubleClick, kClickThenEnter };
  for (const How how : {kClickThenOk, kDoubleClick, kClickThenEnter}) {
    SCOPED_TRACE(how);
    // Each way of choosing closes the dialog, so each gets a new one.
    Show(kDevices, "/dev/ttyS1");
    QWidget* rows = picker->DeviceList->viewport();
    QTest::mouseClick(rows, Qt::LeftButton, {}, RowCentre(0));
    EXPECT_EQ(picker->PathEdit->text().toStdString(), kDevices[0].path);
    EXPECT_NE(picker->result(), QDialog::Accepted);
    switch (how) {
      case kClickThenOk:
        QTest::mouseClick(Ok(), Qt::LeftButton);
        break;
      case kDoubleClick:  // the first click of a double click comes as a click
        QTest::mouseClick(rows, Qt::LeftButton, {}, RowCentre(2));
        QTest::mouseDClick(rows, Qt::LeftButton, {}, RowCentre(2));
        break;
      case kClickThenEnter:
        QTest::mouseClick(rows, Qt::LeftButton, {}, RowCentre(2));
        QTest::keyClick(picker->DeviceList, Qt::Key_Return);
        break;
    }
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    // Row 0 was clicked first in all three ways; the last two then move to row 2, so the path must
    // be that of the latest row, /dev/ttyS0.
    EXPECT_EQ(picker->Path().toStdString(), how == kClickThenOk ? kDevices[0].path : "/dev/ttyS0");
  }
}

// The desktop's host shows the dialog, modal, over the machine's own devices.
TEST(DesktopDialogHost, AsksForADeviceWithTheDevicePicker) {
  // With no host set, CurrentDialogHost() gives the desktop's own.
  SetDialogHost(nullptr);
  for (const bool accept : {true, false}) {
    // AskDevicePath() does not return until the picker closes, so the timer is started first and
    // polls until the picker is the active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(std::chrono::milliseconds(5));
    QObject::connect(timer, &QTimer::timeout, [timer, accept] {
      auto* picker = dynamic_cast<TDevicePicker*>(QApplication::activeModalWidget());
      if (picker == nullptr) return;
      timer->stop();
      // The timer cannot be deleted directly inside its own timeout handler.
      timer->deleteLater();
      EXPECT_EQ(picker->PathEdit->text(), "/dev/ttyS1");
      picker->PathEdit->setText("/dev/pts/9");
      if (accept)
        picker->accept();
      else
        picker->reject();
    });
    timer->start();
    const std::optional<QString> answer =
        CurrentDialogHost().AskDevicePath(QString(), "/dev/ttyS1");
    // The text was changed in both runs, so a rejected dialog must drop it and give no answer.
    EXPECT_EQ(answer, accept ? std::optional<QString>("/dev/pts/9") : std::nullopt);
  }
}

}  // namespace
