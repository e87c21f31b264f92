// The send-bytes syntax as one table: each form, each escape, and the faults
// with the column they name.
#include "transfer/ByteSyntax.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char16_t* text;
  const char* bytes;  // hex of the bytes; unused when column is not 0
  int column;         // 0: valid
  const char* reason;
};

std::string Hex(const QByteArray& bytes) {
  return bytes.toHex(' ').toUpper().toStdString();
}

TEST(ByteSyntaxTest, Table) {
  const Case cases[] = {
      // Hex pairs, blanks between pairs optional, either case.
      {u"01 03 00 00 00 0A C5 CD", "01 03 00 00 00 0A C5 CD", 0, ""},
      {u"0103\t0000000a c5cd", "01 03 00 00 00 0A C5 CD", 0, ""},
      {u"  ff  ", "FF", 0, ""},
      {u"", "", 0, ""},
      {u"   ", "", 0, ""},
      // Quoted text and every escape.
      {u"\"AT\\r\"", "41 54 0D", 0, ""},
      {u"\"\\r\\n\\t\\\\\\\"\"", "0D 0A 09 5C 22", 0, ""},
      {u"\"\\x00\\x1b\\xFf\"", "00 1B FF", 0, ""},
      {u"\"\"", "", 0, ""},
      {u"\"a b\"", "61 20 62", 0, ""},
      // Mixed, with or without blanks between the forms.
      {u"\"AT\" 0D 0A", "41 54 0D 0A", 0, ""},
      {u"02\"x\"03", "02 78 03", 0, ""},
      {u"\"a\"\"b\"", "61 62", 0, ""},
      // Characters in quotes are the terminal's Windows-1252 bytes.
      {u"\"\u00e9\u20ac\"", "E9 80", 0, ""},
      // Faults: the first one, at its column.
      {u"010", "", 3, "odd number of hex digits"},
      {u"01 0 02", "", 4, "odd number of hex digits"},
      {u"0G", "", 2, "not a hex digit"},
      {u"AT", "", 2, "not a hex digit"},
      {u"01 \"AT", "", 4, "quote not closed"},
      {u"\"AT\\\"", "", 1, "quote not closed"},
      {u"\"ab\\", "", 1, "quote not closed"},
      {u"\"\\x4\"", "", 2, "\\x needs two hex digits"},
      {u"\"\\x4", "", 2, "\\x needs two hex digits"},
      {u"\"\\xG0\"", "", 2, "\\x needs two hex digits"},
      {u"\"a\\q\"", "", 3, "unknown escape"},
      {u"\"\u4e2d\"", "", 2, "no Windows-1252 byte for this character"},
      {u"0G \"unclosed", "", 2, "not a hex digit"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    QByteArray bytes("stale");
    TByteSyntaxError error{99, "stale"};
    const bool ok = ParseByteSyntax(text, TTextBytes::Cp1252, &bytes, &error);
    EXPECT_EQ(ok, c.column == 0);
    EXPECT_EQ(error.Column, c.column);
    EXPECT_EQ(error.Reason.toStdString(), c.reason);
    EXPECT_EQ(Hex(bytes), ok ? c.bytes : "") << "a bad text gives no bytes";
  }
}

TEST(ByteSyntaxTest, Utf8TakesEveryCharacter) {
  QByteArray bytes;
  TByteSyntaxError error;
  ASSERT_TRUE(ParseByteSyntax(QString::fromUtf16(u"\"\u00e9\u4e2d\U0001F600\" 0D"),
                              TTextBytes::Utf8, &bytes, &error));
  EXPECT_EQ(Hex(bytes), "C3 A9 E4 B8 AD F0 9F 98 80 0D");
  // Columns count characters of the text as the field shows them.
  EXPECT_FALSE(
      ParseByteSyntax(QString::fromUtf16(u"\"\u00e9\" 0"), TTextBytes::Utf8, &bytes, &error));
  EXPECT_EQ(error.Column, 5);
}

}  // namespace
