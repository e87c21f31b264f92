/*
 * Parses the field's text into bytes on Return and hands them to OnSend, with the history reached
 * by Up and Down. Send either completes, emptying the field, or leaves the text in place with the
 * fault beside it. The key filter takes the keys it handles before the field sees them.
 */
#include "app/SendBytesBar.h"

#include "vcl/colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

TSendBytesBar::TSendBytesBar(QWidget* parent)
    : TFieldBar(parent, QStringLiteral("SendBytesBar"), QStringLiteral("Send bytes:"),
                QStringLiteral("SendBytesEdit")) {
  Edit->setPlaceholderText(QStringLiteral("01 03 00 0A  \"AT\\r\"  \"AT\" 0D 0A"));
  Fault = new QLabel(this);
  // A red dark enough to read on the face.
  QPalette red = Fault->palette();
  red.setColor(QPalette::WindowText, ToQColor(clMaroon));
  Fault->setPalette(red);
  Row->addWidget(Fault);
  // A changed text is judged afresh at the next Return.
  connect(Edit, &QLineEdit::textEdited, this, [this] { Fault->clear(); });
}

bool TSendBytesBar::Send() {
  const QString text = Edit->text();
  QByteArray bytes;
  TByteSyntaxError error;
  // Without an Encoding callback, quoted text is taken as Cp1252.
  const TTextBytes encoding = Encoding ? Encoding() : TTextBytes::Cp1252;
  if (!ParseByteSyntax(text, encoding, &bytes, &error)) {
    Fault->setText(QStringLiteral("column %1: %2").arg(error.Column).arg(error.Reason));
    // Columns count from 1 and selections from 0: a fault at column 7 selects the character at
    // index 6. The max keeps a column of 0 from giving a negative start.
    Edit->setSelection(std::max(0, error.Column - 1), 1);
    return false;
  }
  Fault->clear();
  // A valid text that yields no bytes skips OnSend but still enters the history and returns true.
  if (!bytes.isEmpty() && OnSend) OnSend(bytes);
  History.Add(text);
  Edit->clear();
  return true;
}

bool TSendBytesBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Edit || event->type() != QEvent::KeyPress)
    return TFieldBar::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  QString text = Edit->text();
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Send();
      return true;
    case Qt::Key_Up:
      if (History.Older(&text)) Edit->setText(text);
      // setText does not emit textEdited, so the fault has to be cleared here as well.
      Fault->clear();
      return true;
    case Qt::Key_Down:
      if (History.Newer(&text)) Edit->setText(text);
      Fault->clear();
      return true;
    case Qt::Key_Escape:
      if (OnClose) OnClose();
      return true;
    default:
      return false;
  }
}
