// The device dialog: the component's Execute on the dialog host, and the Qt
// dialog the desktop's host shows.
#include "vcl/device_dialog.h"

#include "vcl/dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QFileInfo>

#include <chrono>
#include <optional>

namespace {

constexpr int kMinimumWidth = 640;
// Where each row keeps the path it opens.
constexpr int kPathRole = Qt::UserRole;
// The wait between the first change seen in a device folder and the new listing.
constexpr std::chrono::milliseconds kRelistInterval{1000};

// Device paths are bytes from the file system, so they are decoded as Qt decodes file names, which
// lets the result be opened again.
QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

bool TDeviceDialog::Execute() {
  const std::optional<QString> answer = CurrentDialogHost().AskDevicePath(Title, FileName);
  if (!answer) return false;
  // FileName changes only after both checks: " /dev/ttyS0 " is stored as "/dev/ttyS0", while an
  // answer of blanks counts as a cancel.
  const QString path = answer->trimmed();
  if (path.isEmpty()) return false;
  FileName = path;
  return true;
}

TDevicePicker::TDevicePicker(const std::vector<win32::SerialDeviceInfo>& devices,
                             const QString& current, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Device"));
  setMinimumWidth(kMinimumWidth);
  auto* layout = new QVBoxLayout(this);

  ListLabel = new QLabel(this);
  layout->addWidget(ListLabel);
  DeviceList = new QTreeWidget(this);
  DeviceList->setColumnCount(dcCount);
  DeviceList->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Links to"),
                               QStringLiteral("Driver"), QStringLiteral("USB ID"),
                               QStringLiteral("Product")});
  DeviceList->setRootIsDecorated(false);
  DeviceList->setUniformRowHeights(true);
  DeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(DeviceList);

  auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
  layout->addWidget(pathLabel);
  PathEdit = new QLineEdit(current, this);
  pathLabel->setBuddy(PathEdit);
  layout->addWidget(PathEdit);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  // Set by hand once, because the field got its first text before textChanged was connected.
  ok->setEnabled(!Path().isEmpty());
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(PathEdit, &QLineEdit::textChanged, this,
          [this, ok] { ok->setEnabled(!Path().isEmpty()); });

  // Must come after PathEdit is made, since SetDevices reads Path() to find the current row.
  SetDevices(devices);
  connect(DeviceList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
    // The signal carries null when no row is current; the field then keeps its text.
    if (row != nullptr) PathEdit->setText(row->data(dcPath, kPathRole).toString());
  });
  connect(DeviceList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
    // The row may already be current while the field holds something typed since, so its path is
    // put in again before the dialog accepts.
    PathEdit->setText(row->data(dcPath, kPathRole).toString());
    if (!Path().isEmpty()) accept();
  });

  // Typing replaces the current device; Enter chooses what was typed.
  PathEdit->selectAll();
  PathEdit->setFocus();
}

QString TDevicePicker::Path() const {
  return PathEdit->text().trimmed();
}

// The field is never touched: the row of the device it names is shown as
// current, quietly, and what the user typed stays.
void TDevicePicker::SetDevices(const std::vector<win32::SerialDeviceInfo>& devices) {
  ListLabel->setText(devices.empty() ? QStringLiteral("No serial devices found.")
                                     : QStringLiteral("Serial devices present:"));
  // Without the block, clearing the list and setting the current row would run the
  // currentItemChanged handler, which writes to the field. A typed /dev/ttyUSB0 that matches a
  // link's target would then turn into the link's path.
  const QSignalBlocker quiet(DeviceList);
  DeviceList->clear();
  const QString current = Path();
  QTreeWidgetItem* currentRow = nullptr;
  for (const win32::SerialDeviceInfo& device : devices) {
    auto* row = new QTreeWidgetItem(DeviceList);
    const QString path = PathText(device.path);
    row->setText(dcPath, path);
    row->setData(dcPath, kPathRole, path);
    // The second column stays blank when the path is the device itself and not a link to it.
    if (device.device != device.path) row->setText(dcDevice, PathText(device.device));
    row->setText(dcDriver, QString::fromStdString(device.driver));
    row->setText(dcUsbId, QString::fromStdString(device.usbId));
    row->setText(dcProduct, QString::fromUtf8(device.product.c_str()));
    // The field may name either the listed path or the device it leads to; the first row that
    // matches wins.
    if (currentRow == nullptr && (path == current || PathText(device.device) == current))
      currentRow = row;
  }
  for (int column = 0; column < dcCount; ++column) DeviceList->resizeColumnToContents(column);
  if (currentRow != nullptr) DeviceList->setCurrentItem(currentRow);
}

// udev adds and removes the nodes in dev/ and the links in dev/serial/by-id
// (whose folders come and go with the first and last adapter): a change
// there lists the devices again, at most once a second however many come.
void TDevicePicker::WatchDevices(const std::string& root) {
  FRoot = root;
  // The watcher and its connections are made once, so a second call with another root does not
  // list the devices twice for a change.
  if (FWatcher == nullptr) {
    FWatcher = new QFileSystemWatcher(this);
    FRelist.setSingleShot(true);
    FRelist.setInterval(kRelistInterval);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
      // A running timer is left alone: changes at 0, 0.3 and 0.9 seconds give one listing at 1
      // second. Restarting it each time would put the listing off for as long as changes keep
      // coming.
      if (!FRelist.isActive()) FRelist.start();
    });
    connect(&FRelist, &QTimer::timeout, this, [this] {
      SetDevices(win32::ListSerialDevices(FRoot));
      // Folders may have come since the last look, and Qt stops watching one that was removed, so
      // the watch list is filled up again after the listing.
      WatchFolders();
    });
  }
  WatchFolders();
}

void TDevicePicker::WatchFolders() {
  const QString root = QFile::decodeName(QByteArray::fromStdString(FRoot));
  QStringList folders;
  // The parents are watched as well, because by-id may not exist yet and its creation shows only
  // as a change in the folder above.
  for (const char* folder : {"dev", "dev/serial", "dev/serial/by-id"}) {
    const QString path = QDir(root).filePath(QString::fromLatin1(folder));
    // Only folders that exist and are not yet watched are added, which makes repeated calls
    // harmless.
    if (QFileInfo(path).isDir() && !FWatcher->directories().contains(path)) folders << path;
  }
  // Qt prints a warning when addPaths gets an empty list.
  if (!folders.isEmpty()) FWatcher->addPaths(folders);
}
