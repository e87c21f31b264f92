/*
 * Builds the row the bars share, a label and then the field, and leaves its end open for a derived
 * bar's own widgets.
 */
#include "app/FieldBar.h"

#include "vcl/colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TFieldBar::TFieldBar(QWidget* parent, const QString& name, const QString& label,
                     const QString& editName)
    : QFrame(parent) {
  setObjectName(name);
  setAutoFillBackground(true);
  setPalette(FacePalette(palette()));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  Row = new QHBoxLayout(this);
  Row->setContentsMargins(4, 2, 4, 2);
  Row->addWidget(new QLabel(label, this));
  Edit = new QLineEdit(this);
  Edit->setObjectName(editName);
  Edit->installEventFilter(this);
  // The stretch of 1 gives the field the width the label leaves.
  Row->addWidget(Edit, 1);
}
