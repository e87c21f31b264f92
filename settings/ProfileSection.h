// A section of the settings file read whole, each value exactly as written
// after "=" (blanks around it aside): unlike a single key's lookup, enclosing
// quotes stay, since the sections read this way hold text in the send-bytes
// syntax, where quotes mean something.
#pragma once

#include <string>
#include <vector>

struct TProfileEntry {
  std::string Key;
  std::string Value;
};

// The section's entries in the order of the file, duplicates included; none
// for a missing file or section.
std::vector<TProfileEntry> ReadProfileSection(const char* section, const char* path);

// The value of the first entry whose key matches without regard to case, or
// nullptr.
const std::string* FindProfileEntry(const std::vector<TProfileEntry>& entries, const char* key);
