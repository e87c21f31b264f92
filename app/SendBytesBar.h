// The send-bytes line: a one-line field below the screen that takes a text in
// the send-bytes syntax (transfer/ByteSyntax.h). Return hands the bytes of a
// valid text to OnSend, adds the text to the history and empties the field; a
// bad text is kept, its fault shown beside it and the faulty character
// selected, and nothing is sent. Up and Down browse the history, Escape calls
// OnClose. The window shows and hides the bar; the keys typed into its field
// are the field's own.
#pragma once

#include "app/FieldBar.h"
#include "settings/SendHistory.h"
#include "transfer/ByteSyntax.h"

#include <QByteArray>

#include <functional>

class QLabel;

class TSendBytesBar : public TFieldBar {
 public:
  explicit TSendBytesBar(QWidget* parent);

  // The encoding of quoted text, asked at each Return.
  std::function<TTextBytes()> Encoding;
  std::function<void(const QByteArray& bytes)> OnSend;
  std::function<void()> OnClose;

  TSendHistory History;
  QLabel* Fault = nullptr;  // "column 7: not a hex digit", or empty

  // What Return does: true when the text was sent.
  bool Send();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
