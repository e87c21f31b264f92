// The base name of a path, for the captions of the transfer controls.
#include "app/MainDlg.h"

#include <cstring>

QString BaseName(const char* path) {
  if (!path) return QString();
  // Skip trailing separators, then take what follows the separator before.
  std::size_t end = std::strlen(path);
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  return QString::fromLocal8Bit(path + start, static_cast<qsizetype>(end - start));
}
