// Blanks around names and values: the mode string's fields, the port map's
// keys and paths, the initialisation files' names and values all drop them.
#pragma once

#include <string>

namespace win32 {

// The text without the spaces and tabs at either end.
inline std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace win32
