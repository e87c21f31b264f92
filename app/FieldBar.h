// A one-line field below the screen with its label before it: what the
// send-bytes line and the find field share. It has a face of its own (the
// labels would otherwise be black on the black window) and a raised frame;
// the keys typed into its field (Edit) go to the bar's eventFilter first, and
// what a bar shows besides goes into Row after the field.
#pragma once

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLineEdit;

class TFieldBar : public QFrame {
 public:
  TFieldBar(QWidget* parent, const QString& name, const QString& label, const QString& editName);

  QLineEdit* Edit = nullptr;

 protected:
  QHBoxLayout* Row = nullptr;
};
