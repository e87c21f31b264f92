// The send-bytes syntax, shared by the send-bytes line, the macros and the
// history of lines sent:
//
//   01 03 00 00 00 0A C5 CD    hex pairs; blanks between pairs are optional,
//   0103000000 0AC5CD          so a run of digits is read two at a time
//   "AT\r"                     quoted text with the escapes \r \n \t \\ \" \xHH
//   "AT" 0D 0A                 both mixed, in any order
//
// Blanks (spaces, tabs) outside quotes only separate. Quoted characters become
// the bytes the terminal sends for typed characters: Windows-1252, or UTF-8 in
// the emulation mode. Empty text is valid and gives no bytes.
#pragma once

#include <QByteArray>
#include <QString>

enum class TTextBytes { Cp1252, Utf8 };

// Where and why a text is not in the syntax. Column counts from 1, in the
// characters of the text; the reason is a short lower-case phrase.
struct TByteSyntaxError {
  int Column = 0;
  QString Reason;
};

// The bytes text stands for. On an error returns false, fills *error with the
// first fault and leaves *bytes empty: nothing of a bad text is to be sent.
bool ParseByteSyntax(const QString& text, TTextBytes encoding, QByteArray* bytes,
                     TByteSyntaxError* error);
