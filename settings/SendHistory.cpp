// The history of the send-bytes line and its section of the settings file.
#include "settings/SendHistory.h"

#include "settings/ProfileSection.h"

#include <windows.h>

#include <string>

namespace {

constexpr char kSection[] = "SENDHISTORY";

}  // namespace

void TSendHistory::Load(const char* path) {
  FLines.clear();
  for (const TProfileEntry& entry : ReadProfileSection(kSection, path)) {
    const QString line = QString::fromUtf8(entry.Value.c_str());
    if (!line.isEmpty()) FLines.append(line);
  }
  while (FLines.size() > kBrowsed) FLines.removeFirst();
  FAt = -1;
  FChanged = false;
}

bool TSendHistory::Save(const char* path) {
  if (!FChanged) return true;
  std::string entries;
  const int first = FLines.size() > kSaved ? FLines.size() - kSaved : 0;
  for (int i = first; i < FLines.size(); ++i) {
    entries += std::to_string(i - first + 1) + "=" + FLines[i].toUtf8().toStdString();
    // Each entry ends in a NUL; the one c_str() adds after the last closes the list.
    entries += '\0';
  }
  if (!WritePrivateProfileSectionA(kSection, entries.c_str(), path)) return false;
  // Cleared only after a successful write, so a later Save tries again.
  FChanged = false;
  return true;
}

void TSendHistory::Add(const QString& line) {
  // Reset before the early return, so even a blank line ends browsing, and no index outlives the
  // removal below.
  FAt = -1;
  // Blanks around a line do not survive the file; without them it means the
  // same bytes.
  const QString text = line.trimmed();
  if (text.isEmpty() || (!FLines.isEmpty() && FLines.last() == text)) return;
  FLines.append(text);
  if (FLines.size() > kBrowsed) FLines.removeFirst();
  FChanged = true;
}

bool TSendHistory::Older(QString* typed) {
  if (FAt == 0 || FLines.isEmpty()) return false;
  if (FAt < 0) {
    FTyped = *typed;
    // One past the newest, so the decrement below lands on it: with 3 lines, Older shows 2, 1, 0
    // and then returns false.
    FAt = FLines.size();
  }
  *typed = FLines[--FAt];
  return true;
}

bool TSendHistory::Newer(QString* typed) {
  if (FAt < 0) return false;
  if (++FAt < FLines.size()) {
    *typed = FLines[FAt];
  } else {
    *typed = FTyped;
    FAt = -1;
  }
  return true;
}
