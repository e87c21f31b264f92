// The macros dialog: the component's Execute on the dialog host, and the Qt
// dialog the desktop's host shows.
#include "vcl/macros_dialog.h"

#include "vcl/dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

constexpr int kEditWidth = 360;

}  // namespace

// The host works on what it is handed and answers with a separate list, so Texts is assigned in
// one step after a confirmed edit and never holds a half-edited state.
bool TMacrosDialog::Execute() {
  const std::optional<QStringList> answer = CurrentDialogHost().AskMacros(Texts, Check);
  if (!answer) return false;
  Texts = *answer;
  return true;
}

TMacroEditor::TMacroEditor(const QStringList& texts, TMacroCheck check, QWidget* parent)
    : QDialog(parent), FCheck(std::move(check)) {
  setWindowTitle(QStringLiteral("Macros"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("Hex pairs and quoted text, mixed: 01 03 00 0A or \"AT\\r\" or \"AT\" 0D 0A\n"
                     "Escapes in quotes: \\r \\n \\t \\\\ \\\" \\xHH"),
      this));
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  for (int i = 0; i < kLines; ++i) {
    auto* label = new QLabel(QStringLiteral("F%1").arg(i + 1), this);
    // value(i) gives an empty string past the end of the list, so a short list needs no padding
    // first.
    Edits[i] = new QLineEdit(texts.value(i), this);
    Edits[i]->setMinimumWidth(kEditWidth);
    label->setBuddy(Edits[i]);
    Faults[i] = new QLabel(this);
    Faults[i]->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(label, i, 0);
    grid->addWidget(Edits[i], i, 1);
    grid->addWidget(Faults[i], i, 2);
  }
  grid->setColumnStretch(1, 1);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  // The faults are asked again here, so the dialog stays open even if accepted arrives while a
  // line is at fault.
  connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
    if (!HasFault()) accept();
  });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // This loop must come after Buttons and all the Faults labels are made, since CheckLine uses
  // both. The direct call judges the starting texts, for which no textChanged reaches the
  // connection made after it.
  for (int i = 0; i < kLines; ++i) {
    CheckLine(i);
    connect(Edits[i], &QLineEdit::textChanged, this, [this, i] { CheckLine(i); });
  }
  Edits[0]->setFocus();
}

QStringList TMacroEditor::Texts() const {
  QStringList texts;
  for (const QLineEdit* edit : Edits) texts.append(edit->text());
  return texts;
}

bool TMacroEditor::HasFault() const {
  for (const QLabel* fault : Faults)
    if (!fault->text().isEmpty()) return true;
  return false;
}

// The label's text is the only record of a fault, so it is set before HasFault reads all the
// labels. With faults on F3 and F5, mending F3 leaves OK disabled because of F5.
void TMacroEditor::CheckLine(int index) {
  Faults[index]->setText(FCheck ? FCheck(Edits[index]->text()) : QString());
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(!HasFault());
}
