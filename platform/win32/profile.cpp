// Initialisation files: GetPrivateProfileStringA, GetPrivateProfileIntA,
// GetPrivateProfileSectionA, WritePrivateProfileStringA and
// WritePrivateProfileSectionA.
//
// The file is read whole and split into lines that keep their own line ends,
// so a write can put back every line it does not change byte for byte. A write
// goes to a temporary file beside the old one, which is synced and renamed
// over it: a crash leaves either the old file or the new one.
#include "win32/errors.h"
#include "win32/posix_io.h"
#include "win32/trim.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct IniLine {
  enum Kind { kOther, kComment, kSection, kEntry };
  std::string text;  // the line without its end
  std::string end;   // "\r\n", "\n", or "" for a last line without one
  Kind kind = kOther;
  std::string name;   // section name or key, blanks removed
  std::string value;  // entry value, blanks removed (quotes kept)
};

constexpr const char* kBlanks = " \t";

using win32::TrimBlanks;

bool SameName(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

void Classify(IniLine* line, bool first) {
  std::string t = line->text;
  if (first && t.compare(0, 3, "\xEF\xBB\xBF") == 0) t.erase(0, 3);  // a UTF-8 mark
  t = TrimBlanks(t);
  if (t.empty()) return;
  if (t[0] == ';') {
    line->kind = IniLine::kComment;
  } else if (t[0] == '[') {
    line->kind = IniLine::kSection;
    const auto close = t.find(']');
    line->name =
        TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  } else {
    line->kind = IniLine::kEntry;
    const auto eq = t.find('=');
    line->name = TrimBlanks(t.substr(0, eq));
    if (eq != std::string::npos) line->value = TrimBlanks(t.substr(eq + 1));
  }
}

std::vector<IniLine> Parse(const std::string& bytes) {
  std::vector<IniLine> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto nl = bytes.find('\n', pos);
    IniLine line;
    if (nl == std::string::npos) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line.text = bytes.substr(pos, nl - pos);
      line.end = "\n";
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end.insert(0, "\r");
    }
    Classify(&line, lines.empty());
    lines.push_back(std::move(line));
  }
  return lines;
}

// Reads the whole file. A missing file is not an error (*exists false);
// any other failure is, so that a write never replaces a file it could not read.
bool ReadWhole(const char* path, std::string* bytes, bool* exists, mode_t* mode, DWORD* error) {
  *exists = false;
  bytes->clear();
  // A directory, a device or a FIFO is no settings file.
  struct stat st {};
  const int fd = win32::OpenWithoutWaiting(path, O_RDONLY, 0, win32::FileKinds::kRegular, &st);
  if (fd == win32::kRefusedKind) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    return false;
  }
  *mode = st.st_mode & 07777;
  char chunk[8192];
  for (;;) {
    const ssize_t got = win32::RetryOnEintr([&] { return ::read(fd, chunk, sizeof chunk); });
    if (got < 0) {
      *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  *exists = true;
  return true;
}

std::vector<IniLine> Load(const char* file) {
  if (file == nullptr) return {};
  std::string bytes;
  bool exists = false;
  mode_t mode = 0;
  DWORD error = 0;
  if (!ReadWhole(file, &bytes, &exists, &mode, &error)) return {};
  return Parse(bytes);
}

// Index of the first section of that name, or lines.size().
std::size_t FindSection(const std::vector<IniLine>& lines, const char* section) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == IniLine::kSection && SameName(lines[i].name, section)) return i;
  return lines.size();
}

// One past the last line of the section whose header is at index header.
std::size_t SectionEnd(const std::vector<IniLine>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != IniLine::kSection) ++i;
  return i;
}

std::size_t FindKey(const std::vector<IniLine>& lines, std::size_t header, const char* key) {
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines[i].kind == IniLine::kEntry && SameName(lines[i].name, key)) return i;
  return lines.size();
}

std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool FindValue(const char* section, const char* key, const char* file, std::string* value) {
  const std::vector<IniLine> lines = Load(file);
  const std::size_t header = FindSection(lines, section);
  if (header == lines.size()) return false;
  const std::size_t at = FindKey(lines, header, key);
  if (at == lines.size()) return false;
  *value = Unquoted(lines[at].value);
  return true;
}

// size - 1 characters and a NUL at most; returns the characters copied.
DWORD CopyText(const std::string& text, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// Each item NUL-ended, the list ended by a second NUL. A list cut to the
// buffer still ends in two NULs and reports size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  std::string list;
  for (const std::string& item : items) {
    list += item;
    list += '\0';
  }
  if (list.size() + 1 <= size) {
    std::memcpy(out, list.data(), list.size());
    out[list.size()] = '\0';
    if (list.empty() && size >= 2) out[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, list.data(), size - 2);
  out[size - 2] = '\0';
  out[size - 1] = '\0';
  return size - 2;
}

bool HasLineBreak(const char* s) {
  return s != nullptr && std::strpbrk(s, "\r\n") != nullptr;
}

// The line end new lines get: the file's own first one, "\n" for a new file.
std::string LineEnd(const std::vector<IniLine>& lines) {
  for (const IniLine& line : lines)
    if (!line.end.empty()) return line.end;
  return "\n";
}

IniLine MakeLine(std::string text, const std::string& end) {
  IniLine line;
  line.text = std::move(text);
  line.end = end;
  Classify(&line, false);
  return line;
}

// Applies the write to the lines; false when nothing changes.
bool Edit(std::vector<IniLine>* lines, const char* section, const char* key, const char* value) {
  const std::string end = LineEnd(*lines);
  const std::size_t header = FindSection(*lines, section);
  const bool haveSection = header < lines->size();

  if (key == nullptr) {  // delete the section
    if (!haveSection) return false;
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(header),
                 lines->begin() + static_cast<std::ptrdiff_t>(SectionEnd(*lines, header)));
    return true;
  }
  const std::size_t at = haveSection ? FindKey(*lines, header, key) : lines->size();
  if (value == nullptr) {  // delete the key
    if (at == lines->size()) return false;
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  const std::string entry = std::string(key) + "=" + value;
  if (at < lines->size()) {  // change the key's own line, keeping its line end
    (*lines)[at] = MakeLine(entry, (*lines)[at].end);
    return true;
  }
  // The line after which new lines go must end before them.
  auto endBefore = [&](std::size_t index) {
    if ((*lines)[index].end.empty()) (*lines)[index].end = end;
  };
  if (haveSection) {  // after the section's last key line, or after its header
    std::size_t after = header;
    const std::size_t stop = SectionEnd(*lines, header);
    for (std::size_t i = header + 1; i < stop; ++i)
      if ((*lines)[i].kind == IniLine::kEntry) after = i;
    endBefore(after);
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(after + 1), MakeLine(entry, end));
    return true;
  }
  if (!lines->empty()) endBefore(lines->size() - 1);
  lines->push_back(MakeLine(std::string("[") + section + "]", end));
  lines->push_back(MakeLine(entry, end));
  return true;
}

bool WriteAll(int fd, const std::string& bytes, DWORD* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        win32::RetryOnEintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (put < 0) {
      *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Writes bytes to a new file beside path and renames it over path. mode < 0:
// a new file, created with the process's umask.
bool ReplaceFile(const std::string& path, const std::string& bytes, int mode, DWORD* error) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    static std::atomic<unsigned> counter{0};
    temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = win32::RetryOnEintr([&] {
      return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    return false;
  }
  bool ok = true;
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) < 0) {  // keep the old permissions
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    ok = false;
  }
  if (ok) ok = WriteAll(fd, bytes, error);
  if (ok && ::fsync(fd) < 0) {
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    ok = false;
  }
  if (::close(fd) < 0 && ok && errno != EINTR) {
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) < 0) {
    *error = win32::ErrorFromErrno(errno, win32::ErrnoSource::kProfile);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  const int dirFd =
      win32::RetryOnEintr([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// The file that a write replaces: a symbolic link is followed, so the link stays.
std::string TargetPath(const char* file) {
  struct stat st {};
  if (::lstat(file, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(file, nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return file;
}

// The section's lines, up to its trailing blank lines, replaced by entries;
// a missing section is added at the end of the file.
bool ReplaceSection(std::vector<IniLine>* lines, const char* section,
                    const std::vector<std::string>& entries) {
  const std::string end = LineEnd(*lines);
  std::size_t header = FindSection(*lines, section);
  if (header == lines->size()) {
    if (!lines->empty() && lines->back().end.empty()) lines->back().end = end;
    lines->push_back(MakeLine(std::string("[") + section + "]", end));
  } else if ((*lines)[header].end.empty()) {
    (*lines)[header].end = end;
  }
  std::size_t keep = SectionEnd(*lines, header);
  while (keep > header + 1 && (*lines)[keep - 1].kind == IniLine::kOther) --keep;
  lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(header + 1),
               lines->begin() + static_cast<std::ptrdiff_t>(keep));
  std::vector<IniLine> added;
  for (const std::string& entry : entries) added.push_back(MakeLine(entry, end));
  lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(header + 1), added.begin(),
                added.end());
  return true;
}

// Reads the file, applies edit to its lines and writes it back when edit
// changed them.
template <typename EditLines>
BOOL Rewrite(const char* file, EditLines edit) {
  const std::string path = TargetPath(file);
  std::string bytes;
  bool exists = false;
  mode_t mode = 0;
  DWORD error = ERROR_GEN_FAILURE;
  if (!ReadWhole(path.c_str(), &bytes, &exists, &mode, &error)) {
    SetLastError(error);
    return FALSE;
  }
  std::vector<IniLine> lines = Parse(bytes);
  if (!edit(&lines)) return TRUE;  // nothing to change

  std::string text;
  for (const IniLine& line : lines) text += line.text + line.end;
  if (!ReplaceFile(path, text, exists ? static_cast<int>(mode) : -1, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD size, LPCSTR file) {
  if (section == nullptr) {  // the names of all sections
    std::vector<std::string> names;
    for (const IniLine& line : Load(file))
      if (line.kind == IniLine::kSection) names.push_back(line.name);
    return CopyList(names, out, size);
  }
  if (key == nullptr) {  // the keys of the section
    const std::vector<IniLine> lines = Load(file);
    std::vector<std::string> keys;
    const std::size_t header = FindSection(lines, section);
    if (header < lines.size()) {
      const std::size_t end = SectionEnd(lines, header);
      for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == IniLine::kEntry) keys.push_back(lines[i].name);
    }
    return CopyList(keys, out, size);
  }
  std::string value;
  if (!FindValue(section, key, file, &value)) value = defaultValue == nullptr ? "" : defaultValue;
  return CopyText(value, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file) {
  std::string value;
  // An empty value counts as missing, as with the Windows call.
  if (section == nullptr || key == nullptr || !FindValue(section, key, file, &value) ||
      value.empty())
    return static_cast<UINT>(defaultValue);
  std::size_t i = value.find_first_not_of(kBlanks);
  if (i == std::string::npos) return static_cast<UINT>(defaultValue);
  bool negative = false;
  if (value[i] == '+' || value[i] == '-') negative = value[i++] == '-';
  // Unsigned arithmetic wraps like the 32-bit original and cannot overflow.
  UINT number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    number = number * 10u + static_cast<UINT>(value[i] - '0');
  return negative ? 0u - number : number;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
  std::vector<std::string> entries;
  if (section != nullptr) {
    const std::vector<IniLine> lines = Load(file);
    const std::size_t header = FindSection(lines, section);
    if (header < lines.size()) {
      const std::size_t end = SectionEnd(lines, header);
      for (std::size_t i = header + 1; i < end; ++i) {
        const IniLine& line = lines[i];
        if (line.kind != IniLine::kEntry) continue;
        const bool hasValue = TrimBlanks(line.text).find('=') != std::string::npos;
        entries.push_back(hasValue ? line.name + "=" + line.value : line.name);
      }
    }
  }
  return CopyList(entries, out, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr && key == nullptr && value == nullptr) return TRUE;  // nothing cached
  // Texts that would break the line structure, or not read back as written,
  // are refused rather than written.
  if (section == nullptr || file == nullptr || file[0] == '\0' || HasLineBreak(section) ||
      HasLineBreak(key) || HasLineBreak(value) || std::strchr(section, ']') != nullptr ||
      (key != nullptr && std::strchr(key, '=') != nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Rewrite(file,
                 [&](std::vector<IniLine>* lines) { return Edit(lines, section, key, value); });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file) {
  if (section == nullptr || entries == nullptr || file == nullptr || file[0] == '\0' ||
      HasLineBreak(section) || std::strchr(section, ']') != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> list;
  for (const char* entry = entries; *entry != '\0'; entry += std::strlen(entry) + 1) {
    // Each must stay one line that reads back as an entry.
    const std::string text = TrimBlanks(entry);
    if (HasLineBreak(entry) || text.empty() || text[0] == '[' || text[0] == ';') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    list.emplace_back(entry);
  }
  return Rewrite(file,
                 [&](std::vector<IniLine>* lines) { return ReplaceSection(lines, section, list); });
}
