// The F-key macros: section "MACROS" of the settings file, keys F1 to F12,
// each value a text in the send-bytes syntax (transfer/ByteSyntax.h), taken
// exactly as written after "=", so F2="ver\r" is the text ver and a CR. The
// file holds the texts in UTF-8. A key that is missing or empty has no macro.
#pragma once

#include "transfer/ByteSyntax.h"

#include <QByteArray>
#include <QString>

#include <array>

constexpr int kMacroCount = 12;  // F1 .. F12
using TMacroTexts = std::array<QString, kMacroCount>;

class TMacros {
 public:
  enum TMacroKind { mkUndefined, mkBytes, mkBad };

  // Reads the texts; a missing file or section gives none. Of keys that
  // appear twice the first counts.
  void Load(const char* path);

  // Writes the keys whose text differs from what the file holds (an empty
  // text removes its key), leaving every other line of the file as it was,
  // and takes texts as the macros. False, with the last-error code of the
  // write, when the file refused one; the keys written before it stay.
  bool Save(const char* path, const TMacroTexts& texts);

  const TMacroTexts& Texts() const { return FTexts; }

  // What pressing F1 + index does: mkBytes with the bytes to send; mkBad with
  // the status text ("F3: bad macro at column 7"); mkUndefined when the key
  // keeps its own meaning.
  TMacroKind Macro(int index, TTextBytes encoding, QByteArray* bytes, QString* status) const;

  // What is wrong with a text, as the macros dialog shows it beside the line
  // ("column 7: not a hex digit"), or an empty text.
  static QString Fault(const QString& text, TTextBytes encoding);

 private:
  TMacroTexts FTexts;
};
