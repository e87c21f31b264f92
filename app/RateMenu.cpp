// The Baud menu's rates beyond the first nine and its "Other...": any whole
// number the device takes, under the same rules as the menu's rates.
#include "app/MainDlg.h"

#include <QAction>

#include <cstring>
#include <string>

void TMainForm::AddMoreRateItems() {
  const int shown = Baud1->actions().size();
  for (std::size_t i = static_cast<std::size_t>(shown); i < std::size(kMenuRates); ++i) {
    const char* rate = kMenuRates[i];
    QAction* action = Baud1->addAction(QString::fromLatin1(rate));
    action->setCheckable(true);
    // The check marks belong to ChangeBaud, as for the first nine.
    connect(action, &QAction::triggered, this, [this, action, rate](bool checked) {
      action->setChecked(!checked);
      ChangeBaud(rate);
    });
  }
  Baud1->addSeparator();
  BaudOther1 = Baud1->addAction(QStringLiteral("Other..."));
  connect(BaudOther1, &QAction::triggered, this, [this] { BaudOther1Click(this); });
}

void TMainForm::BaudOther1Click(TObject* Sender) {
  if (FPort == nullptr) return;
  std::optional<QString> answer;
  WithoutCaret([&] { answer = CurrentDialogHost().AskRate(QString::fromLatin1(FPort->Baud())); });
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
