// The F-key macros in the settings file.
#include "settings/Macros.h"

#include "settings/ProfileSection.h"

#include <windows.h>

namespace {

constexpr char kSection[] = "MACROS";

QByteArray KeyName(int index) {
  return "F" + QByteArray::number(index + 1);
}

}  // namespace

void TMacros::Load(const char* path) {
  const std::vector<TProfileEntry> entries = ReadProfileSection(kSection, path);
  for (int i = 0; i < kMacroCount; ++i) {
    const std::string* value = FindProfileEntry(entries, KeyName(i).constData());
    FTexts[i] = value != nullptr ? QString::fromUtf8(value->c_str()) : QString();
  }
}

// The texts apply from now on even when the file refuses them, so that what
// the user typed is not lost with the error.
bool TMacros::Save(const char* path, const TMacroTexts& texts) {
  for (int i = 0; i < kMacroCount; ++i) FTexts[i] = texts[i].trimmed();
  const std::vector<TProfileEntry> entries = ReadProfileSection(kSection, path);
  for (int i = 0; i < kMacroCount; ++i) {
    // Blanks around a value do not survive the file; without them the text
    // means the same bytes.
    const QByteArray text = texts[i].trimmed().toUtf8();
    const QByteArray key = KeyName(i);
    const std::string* saved = FindProfileEntry(entries, key.constData());
    if (saved != nullptr ? *saved == text.toStdString() : text.isEmpty()) continue;
    if (!WritePrivateProfileStringA(kSection, key.constData(),
                                    text.isEmpty() ? nullptr : text.constData(), path))
      return false;
  }
  return true;
}

TMacros::TMacroKind TMacros::Macro(int index, TTextBytes encoding, QByteArray* bytes,
                                   QString* status) const {
  bytes->clear();
  status->clear();
  if (index < 0 || index >= kMacroCount || FTexts[index].trimmed().isEmpty()) return mkUndefined;
  TByteSyntaxError error;
  if (ParseByteSyntax(FTexts[index], encoding, bytes, &error)) return mkBytes;
  *status = QStringLiteral("F%1: bad macro at column %2").arg(index + 1).arg(error.Column);
  return mkBad;
}

QString TMacros::Fault(const QString& text, TTextBytes encoding) {
  QByteArray bytes;
  TByteSyntaxError error;
  if (ParseByteSyntax(text, encoding, &bytes, &error)) return QString();
  return QStringLiteral("column %1: %2").arg(error.Column).arg(error.Reason);
}
