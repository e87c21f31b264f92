// The send-bytes syntax: hex pairs and quoted text with escapes.
#include "transfer/ByteSyntax.h"

#include "win32/cp1252.h"

namespace {

int HexValue(QChar c) {
  // Compares the UTF-16 unit itself, so digits of other scripts give -1 like any other character
  // that is not hex.
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

bool IsBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Run picks a reader by the character at at_, and each reader moves at_ past what it used and
// appends to out_. A parser serves one Run, since nothing resets these fields, and it holds text
// by reference, so the text must outlive it.
class Parser {
 public:
  Parser(const QString& text, TTextBytes encoding) : text_(text), encoding_(encoding) {}

  bool Run(QByteArray* bytes, TByteSyntaxError* error) {
    // Column 0 means no fault, because Fail stores the index plus one; the first fault therefore
    // ends the loop.
    while (at_ < text_.size() && error_.Column == 0) {
      const QChar c = text_[at_];
      if (IsBlank(c))
        ++at_;
      else if (c == QLatin1Char('"'))
        Quoted();
      else
        HexRun();
    }
    if (error_.Column != 0) {
      bytes->clear();
      *error = error_;
      return false;
    }
    *bytes = out_;
    *error = TByteSyntaxError{};
    return true;
  }

 private:
  void Fail(int index, const char* reason) {
    error_.Column = index + 1;
    error_.Reason = QString::fromLatin1(reason);
  }

  // Digits up to the next blank or quote, two to a byte.
  void HexRun() {
    int high = -1;  // the first digit of a pair, while its second is awaited
    int highAt = 0;
    // A pair cannot span a blank or a quote: "01 03" gives two bytes, while "0 103" fails at its
    // first digit.
    for (; at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != QLatin1Char('"'); ++at_) {
      const int digit = HexValue(text_[at_]);
      if (digit < 0) return Fail(at_, "not a hex digit");
      if (high < 0) {
        high = digit;
        highAt = at_;
      } else {
        // For "4F", 4 << 4 is 64, and with 15 that makes 79, or 0x4F.
        out_.append(static_cast<char>(high << 4 | digit));
        high = -1;
      }
    }
    // Reports the digit left without a partner: in "0103A" that is the A at index 4, so Column is
    // 5.
    if (high >= 0) Fail(highAt, "odd number of hex digits");
  }

  // From the opening quote to the closing one.
  void Quoted() {
    // Kept so that a missing closing quote is reported where the quote opened, not at the end of
    // the text.
    const int open = at_++;
    while (at_ < text_.size()) {
      const QChar c = text_[at_];
      if (c == QLatin1Char('"')) {
        ++at_;
        return;
      }
      if (c == QLatin1Char('\\')) {
        if (!Escape()) return;
        continue;
      }
      if (!Character()) return;
    }
    Fail(open, "quote not closed");
  }

  // A backslash and what follows it; false after a fault.
  bool Escape() {
    const int slash = at_;
    // A backslash as the last character is no escape fault: with at_ at the end, the loop in
    // Quoted stops and reports the open quote.
    if (slash + 1 >= text_.size()) {  // the text ends inside the quote
      at_ = text_.size();
      return true;
    }
    const char16_t kind = text_[slash + 1].unicode();
    char byte = 0;
    switch (kind) {
      case 'r':
        byte = '\r';
        break;
      case 'n':
        byte = '\n';
        break;
      case 't':
        byte = '\t';
        break;
      case '\\':
        byte = '\\';
        break;
      case '"':
        byte = '"';
        break;
      case 'x': {
        // A digit beyond the end of the text counts as -1, so "\x4" cut short fails like "\xG1",
        // with the column of the backslash.
        const int high = slash + 2 < text_.size() ? HexValue(text_[slash + 2]) : -1;
        const int low = slash + 3 < text_.size() ? HexValue(text_[slash + 3]) : -1;
        if (high < 0 || low < 0) {
          Fail(slash, "\\x needs two hex digits");
          return false;
        }
        out_.append(static_cast<char>(high << 4 | low));
        // Steps over the backslash, the x and both digits.
        at_ = slash + 4;
        return true;
      }
      default:
        Fail(slash, "unknown escape");
        return false;
    }
    out_.append(byte);
    at_ = slash + 2;
    return true;
  }

  // One character of quoted text (two UTF-16 units for a surrogate pair).
  bool Character() {
    const int start = at_;
    char32_t point = text_[at_].unicode();
    int units = 1;
    // A pair such as the one for U+1F600 is read as one character. Half a pair stays as it is,
    // with units at 1.
    if (text_[at_].isHighSurrogate() && at_ + 1 < text_.size() && text_[at_ + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(text_[at_], text_[at_ + 1]);
      units = 2;
    }
    if (encoding_ == TTextBytes::Utf8) {
      // Half a surrogate pair has no UTF-8 form, so it is refused instead of being encoded as
      // something else.
      if (QChar::isSurrogate(point)) {
        Fail(start, "not a character");
        return false;
      }
      out_.append(text_.mid(start, units).toUtf8());
    } else {
      const int byte = UnicodeToCp1252(point);
      if (byte < 0) {
        Fail(start, "no Windows-1252 byte for this character");
        return false;
      }
      out_.append(static_cast<char>(byte));
    }
    // Moves on by 2 for a surrogate pair, so that its second half is not read as a character of
    // its own.
    at_ += units;
    return true;
  }

  const QString& text_;
  const TTextBytes encoding_;
  int at_ = 0;
  QByteArray out_;
  TByteSyntaxError error_;
};

}  // namespace

bool ParseByteSyntax(const QString& text, TTextBytes encoding, QByteArray* bytes,
                     TByteSyntaxError* error) {
  return Parser(text, encoding).Run(bytes, error);
}
