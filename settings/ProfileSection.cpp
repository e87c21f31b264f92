// Reading a whole section through GetPrivateProfileSectionA.
#include "settings/ProfileSection.h"

#include <windows.h>

#include <QByteArray>

namespace {

constexpr DWORD kFirstSize = 8192;
constexpr DWORD kLargestSize = 16u << 20;

}  // namespace

std::vector<TProfileEntry> ReadProfileSection(const char* section, const char* path) {
  std::vector<TProfileEntry> entries;
  // A list cut to the buffer reports size - 2: read again with more room.
  std::vector<char> list;
  DWORD size = kFirstSize;
  DWORD length = 0;
  for (;;) {
    list.assign(size, '\0');
    length = GetPrivateProfileSectionA(section, list.data(), size, path);
    // With 8192 bytes, a length of 8190 fails the first test and the read repeats with 32768. The
    // cap is checked before growing, so the last buffer can exceed it: 8 MiB is followed by 32
    // MiB.
    if (length + 2 < size || size >= kLargestSize) break;
    size *= 4;
  }
  for (DWORD at = 0; at < length && list[at] != '\0';) {
    const std::string entry(list.data() + at);
    at += static_cast<DWORD>(entry.size()) + 1;
    // Only the first '=' splits: F1=a=b has the key F1 and the value a=b.
    const auto eq = entry.find('=');
    if (eq == std::string::npos)
      entries.push_back({entry, std::string()});
    else
      entries.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
  return entries;
}

// The pointer leads into entries, so it holds only while that vector lives unchanged.
const std::string* FindProfileEntry(const std::vector<TProfileEntry>& entries, const char* key) {
  for (const TProfileEntry& entry : entries)
    if (QByteArray::fromStdString(entry.Key).compare(key, Qt::CaseInsensitive) == 0)
      return &entry.Value;
  return nullptr;
}
