/*
 * Passes text to and from Qt's application clipboard, and to and from the mouse selection only
 * where the platform supports one.
 */
#include "vcl/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString TClipboard::AsText() const {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void TClipboard::SetAsText(const QString& text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString TClipboard::SelectionText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

void TClipboard::SetSelectionText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

TClipboard& Clipboard() {
  // Made at the first call and shared by later ones; it keeps no text of its own.
  static TClipboard clipboard;
  return clipboard;
}
