// The options of the command line, listed once: what each is called, what
// kind of value it takes, where a checked value goes, and its line of help.
// The parser (cli/CommandLine.cpp) and the help text read this table only.
#pragma once

#include "cli/StartOptions.h"

#include <cstddef>
#include <string>
#include <vector>

enum class TValueKind {
  vkFlag,    // no value
  vkRate,    // a rate RateOfText accepts
  vkChoice,  // one of the row's words, in any case
  vkFile,    // a file name, not empty
};

// A checked value: as given, and for vkChoice the index of its word.
struct TOptionValue {
  std::string Text;
  std::size_t Choice = 0;
};

// A choice's words: a fixed list, kept where it is defined.
struct TWords {
  const char* const* Items = nullptr;
  std::size_t Count = 0;
  constexpr TWords() = default;
  template <std::size_t N>
  constexpr TWords(const char* const (&items)[N]) : Items(items), Count(N) {}
};

struct TOptionRow {
  char Short;        // '\0': only the long form
  const char* Long;  // without the leading "--"
  TValueKind Kind;
  const char* ValueName;  // "N", "FILE"; nullptr for vkFlag and vkChoice
  TWords Words;           // vkChoice: in the order of the values they stand for
  void (*Store)(TStartOptions& options, const TOptionValue& value);
  const char* Help;  // nullptr: parsed but not listed in the help yet
};

// The rows in the help's order.
const std::vector<TOptionRow>& OptionRows();

// The value a row takes as the help shows it: "N", "FILE", "none|hard|soft";
// empty for a flag.
std::string ValueText(const TOptionRow& row);
