// The window's caption: the program's name, and while a port is open the port
// and its device, so that two windows on two devices can be told apart.
#include "app/MainDlg.h"

#include <QFile>

#include <cstring>

namespace {

const QString kProgramCaption = QStringLiteral("Brakmo - Terminal V 1.00");

}  // namespace

void TMainForm::UpdateCaption() {
  QString caption = kProgramCaption;
  if (FPort != nullptr && FPort->IsOpen()) {
    caption += QStringLiteral(" - ") + QLatin1String(FPort->Name());
    char device[kDevicePathSize] = {};
    // A device of the command line may be its own port name.
    if (GetCommPortPathA(FPort->Name(), device, sizeof device) != 0 &&
        std::strcmp(device, FPort->Name()) != 0)
      caption += QLatin1Char(' ') + QFile::decodeName(device);
  }
  if (windowTitle() != caption) setWindowTitle(caption);
}
