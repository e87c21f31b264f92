// Parsing the command line over the options' table (cli/OptionTable.h).
// Arguments stay bytes from start to end: a device or file name that is not
// valid UTF-8 reaches the program unchanged.
#include "cli/CommandLine.h"

#include "cli/OptionTable.h"
#include "cli/Printable.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kProgram[] = "brakmo-terminal";
// Longer values are cut in an error line; it names them, it need not hold them.
constexpr std::size_t kShownLength = 64;

// A value as an error line quotes it: printable, and cut when long.
std::string Shown(const std::string& text) {
  if (text.size() <= kShownLength) return "'" + Printable(text) + "'";
  return "'" + Printable(text.substr(0, kShownLength)) + "...'";
}

bool SameWord(const std::string& text, const char* word) {
  const std::string other = word;
  return std::equal(text.begin(), text.end(), other.begin(), other.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

class TParser {
 public:
  explicit TParser(const std::vector<std::string>& arguments) : FArguments(arguments) {}

  TStartOptions Run() {
    bool optionsEnded = false;
    for (FNext = 0; FNext < FArguments.size();) {
      const std::string& argument = FArguments[FNext++];
      bool taken;
      if (optionsEnded || argument.size() < 2 || argument[0] != '-')
        taken = TakeDevice(argument);
      else if (argument == "--")
        taken = optionsEnded = true;
      else if (argument[1] == '-')
        taken = TakeLong(argument.substr(2));
      else
        taken = TakeShorts(argument);
      if (!taken) break;
    }
    // A run without a window has nothing to do but its script.
    if (FOptions.Action == TStartAction::saRun && FOptions.Headless && !FOptions.ScriptFile)
      Fail("--headless needs --script FILE");
    return FOptions;
  }

 private:
  bool Fail(const std::string& problem) {
    FOptions.Action = TStartAction::saError;
    FOptions.Error = std::string(kProgram) + ": " + problem;
    return false;
  }

  bool TakeDevice(const std::string& device) {
    if (device.empty()) return Fail("the device name is empty");
    if (FOptions.Device)
      return Fail("two devices given: " + Shown(*FOptions.Device) + " and " + Shown(device));
    FOptions.Device = device;
    return true;
  }

  // "name" or "name=value", the text after "--".
  bool TakeLong(const std::string& text) {
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    const auto& rows = OptionRows();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const TOptionRow& r) { return name == r.Long; });
    const std::string spelled = "--" + name;
    if (row == rows.end()) return Fail("unknown option " + Shown(spelled));
    if (equals == std::string::npos) return TakeValueOf(*row, spelled);
    if (row->Kind == TValueKind::vkFlag) return Fail(spelled + " takes no value");
    return Take(*row, spelled, text.substr(equals + 1));
  }

  // "-b9600", "-lh", "-b" followed by its value.
  bool TakeShorts(const std::string& text) {
    const auto& rows = OptionRows();
    for (std::size_t i = 1; i < text.size(); ++i) {
      const auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const TOptionRow& r) { return r.Short == text[i]; });
      const std::string spelled = {'-', text[i]};
      if (row == rows.end()) return Fail("unknown option " + Shown(spelled));
      if (row->Kind == TValueKind::vkFlag) {
        if (!Take(*row, spelled, "")) return false;
        continue;
      }
      if (i + 1 < text.size()) return Take(*row, spelled, text.substr(i + 1));
      return TakeValueOf(*row, spelled);
    }
    return true;
  }

  // An option written without its value: a flag, or one whose value is the
  // next argument, whatever that looks like.
  bool TakeValueOf(const TOptionRow& row, const std::string& spelled) {
    if (row.Kind == TValueKind::vkFlag) return Take(row, spelled, "");
    if (FNext == FArguments.size()) return Fail(spelled + " needs a value: " + ValueText(row));
    return Take(row, spelled, FArguments[FNext++]);
  }

  bool Take(const TOptionRow& row, const std::string& spelled, const std::string& text) {
    TOptionValue value{text};
    switch (row.Kind) {
      case TValueKind::vkFlag:
        break;
      case TValueKind::vkRate:
        if (RateOfText(text.c_str()) == 0)
          return Fail(spelled + ": " + Shown(text) +
                      " is not a rate: give a whole number of bits per second, 1 to " +
                      std::to_string(kHighestRate));
        break;
      case TValueKind::vkChoice:
        while (value.Choice < row.Words.Count && !SameWord(text, row.Words.Items[value.Choice]))
          ++value.Choice;
        if (value.Choice == row.Words.Count)
          return Fail(spelled + ": " + Shown(text) + " is not one of " + ValueText(row));
        break;
      case TValueKind::vkFile:
        if (text.empty()) return Fail(spelled + ": the file name is empty");
        break;
    }
    row.Store(FOptions, value);
    return true;
  }

  const std::vector<std::string>& FArguments;
  std::size_t FNext = 0;
  TStartOptions FOptions;
};

}  // namespace

TStartOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  return TParser(arguments).Run();
}

const char* UsageLine() {
  return "Usage: brakmo-terminal [options] [DEVICE]; brakmo-terminal --help lists the options";
}
