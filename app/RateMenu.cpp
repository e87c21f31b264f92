// The Baud menu: one checkable item for each rate of kMenuRates, then
// "Other...": any whole number the device takes, under the same rules.
#include "app/MainDlg.h"
#include "app/MenuItems.h"

#include <QAction>

#include <cstring>
#include <string>

void TMainForm::CreateBaudMenu() {
  Baud1 = MainMenu1->addMenu(QStringLiteral("&Baud"));
  // The check marks belong to ChangeBaud (MenuItems.h).
  for (std::size_t i = 0; i < std::size(kMenuRates); ++i) {
    const char* rate = kMenuRates[i];
    RateItems[i] =
        AddCheckItem(Baud1, QString::fromLatin1(rate), [this, rate] { ChangeBaud(rate); });
  }
  Baud1->addSeparator();
  BaudOther1 = AddItem(Baud1, QStringLiteral("Other..."), [this] { BaudOther1Click(this); });
}

QAction* TMainForm::RateItem(const char* rate) const {
  for (std::size_t i = 0; i < std::size(kMenuRates); ++i)
    if (rate != nullptr && std::strcmp(rate, kMenuRates[i]) == 0) return RateItems[i];
  return nullptr;
}

void TMainForm::BaudOther1Click(TObject* Sender) {
  if (FPort == nullptr) return;
  std::optional<QString> answer;
  FView.WithoutCaret(
      [&] { answer = CurrentDialogHost().AskRate(QString::fromLatin1(FPort->Baud())); });
  if (!answer) return;
  const std::string text = answer->trimmed().toStdString();
  if (RateOfText(text.c_str()) == 0) {
    char box[96];
    std::snprintf(box, sizeof box,
                  "\"%.24s\" is not a rate.\n\rGive a whole number of bits per second.",
                  text.c_str());
    MessageBoxA(Handle(), box, "Error", MB_OK | MB_ICONHAND);
    return;
  }
  ChangeBaud(text.c_str());
}
