// The options' table. Each choice's words are listed in the order of the
// values they stand for, beside those values' own lists.
#include "cli/OptionTable.h"

#include <iterator>

namespace {

// A word's position is the index that arrives as Choice: "7" is at 2, so its row stores
// kDataBitsChoices[2]. Moving a word changes what it means unless the list of values moves with
// it.
constexpr const char* kDataBitsWords[] = {"5", "6", "7", "8"};
constexpr const char* kParityWords[] = {"none", "even", "odd", "mark", "space"};
constexpr const char* kStopBitsWords[] = {"1", "2"};
constexpr const char* kFlowWords[] = {"none", "hard", "soft"};
// One word settles two settings keys at once: "soft" is index 2, which gives fcSoft, that is
// XONXOFF=1 and CTSCTRL=0.
constexpr TFlowControl kFlowChoices[] = {fcNone, fcHard, fcSoft};
constexpr const char* kEnterWords[] = {"cr", "lf", "crlf"};
constexpr const char* kModeWords[] = {"text", "ansi", "xterm"};
constexpr std::int32_t kModeChoices[] = {0, 1, 2};  // ANSI
// These compare lengths only. They make each index of a word valid in its list of values, but two
// entries swapped in one list still compile, so the order has to be kept by hand.
static_assert(std::size(kDataBitsWords) == std::size(kDataBitsChoices));
static_assert(std::size(kParityWords) == std::size(kParityChoices));
static_assert(std::size(kStopBitsWords) == std::size(kStopBitsChoices));
static_assert(std::size(kFlowWords) == std::size(kFlowChoices));
static_assert(std::size(kEnterWords) == std::size(kEnterChoices));
static_assert(std::size(kModeWords) == std::size(kModeChoices));

// The value a choice's word stands for, into its override.
template <auto Field, auto& Choices>
void StoreChoice(TStartOptions& options, const TOptionValue& value) {
  // Field and Choices are template arguments, so each instance is a plain function that fits the
  // Store pointer. value.Choice must already be an index into the row's words.
  options.Overrides.*Field = Choices[value.Choice];
}

template <auto Field>
void StoreFile(TStartOptions& options, const TOptionValue& value) {
  // The assignment fills the std::optional, and that is how readers such as OpenPort tell an
  // option given from one left out.
  options.*Field = value.Text;
}

// The first of --help, --version and --list given is the one answered.
template <TStartAction Action>
void StoreAction(TStartOptions& options, const TOptionValue&) {
  // With `--list --help` the action is already saList when --help is stored, so it stays. An
  // saError set before would stay as well.
  if (options.Action == TStartAction::saRun) options.Action = Action;
}

// Short names for the rows below.
using O = TStartOverrides;
using S = TStartOptions;
using K = TValueKind;

// Fields are positional, in TOptionRow's order, and a lambda here must capture nothing to convert
// to the Store pointer. The vector is filled during static initialisation, so another file's
// static initialiser must not rely on OptionRows().
const std::vector<TOptionRow> kRows = {
    {'b',
     "baudrate",
     K::vkRate,
     "N",
     {},
     [](S& options, const TOptionValue& value) { options.Overrides.Baud = value.Text; },
     "rate in bits per second (BAUD)"},
    {'d', "databits", K::vkChoice, nullptr, kDataBitsWords,
     StoreChoice<&O::DataBits, kDataBitsChoices>, "data bits (DATABITS)"},
    {'p', "parity", K::vkChoice, nullptr, kParityWords, StoreChoice<&O::Parity, kParityChoices>,
     "parity (PARITY)"},
    {'s', "stopbits", K::vkChoice, nullptr, kStopBitsWords,
     StoreChoice<&O::StopBits, kStopBitsChoices>, "stop bits (STOPBITS)"},
    {'f', "flow", K::vkChoice, nullptr, kFlowWords, StoreChoice<&O::Flow, kFlowChoices>,
     "flow control: hard is RTS/CTS, soft XON/XOFF\n(CTSCTRL, XONXOFF)"},
    {'e', "enter", K::vkChoice, nullptr, kEnterWords, StoreChoice<&O::Enter, kEnterChoices>,
     "what Enter sends (ENTER)"},
    {'m', "mode", K::vkChoice, nullptr, kModeWords, StoreChoice<&O::Ansi, kModeChoices>,
     "plain text, ANSI cursor sequences or terminal\nemulation (ANSI=0, 1, 2)"},
    {'\0',
     "capture",
     K::vkFile,
     "FILE",
     {},
     StoreFile<&S::CaptureFile>,
     "capture every received byte to FILE, appending"},
    {'\0',
     "log",
     K::vkFile,
     "FILE",
     {},
     StoreFile<&S::LogFile>,
     "append the timestamped text log to FILE (TEXTLOG)"},
    {'c',
     "settings",
     K::vkFile,
     "FILE",
     {},
     StoreFile<&S::SettingsFile>,
     "the settings file, in place of ./vellix.ini"},
    {'\0',
     "script",
     K::vkFile,
     "FILE",
     {},
     StoreFile<&S::ScriptFile>,
     "run the Lua script FILE on the port"},
    {'\0',
     "headless",
     K::vkFlag,
     nullptr,
     {},
     [](S& options, const TOptionValue&) { options.Headless = true; },
     "no window: run --script to its end, received bytes\nto standard output, exit with its "
     "status"},
    {'\0',
     "quiet",
     K::vkFlag,
     nullptr,
     {},
     [](S& options, const TOptionValue&) { options.Quiet = true; },
     "with --headless: received bytes not to standard output"},
    {'l',
     "list",
     K::vkFlag,
     nullptr,
     {},
     StoreAction<TStartAction::saList>,
     "print the serial devices present and exit"},
    {'h',
     "help",
     K::vkFlag,
     nullptr,
     {},
     StoreAction<TStartAction::saHelp>,
     "show this text and exit"},
    {'V',
     "version",
     K::vkFlag,
     nullptr,
     {},
     StoreAction<TStartAction::saVersion>,
     "show the version and exit"},
};

}  // namespace

const std::vector<TOptionRow>& OptionRows() {
  return kRows;
}

std::string ValueText(const TOptionRow& row) {
  // A fixed name wins over the words. Flag rows have neither, so their loop makes no turns and the
  // text stays empty.
  if (row.ValueName != nullptr) return row.ValueName;
  std::string text;
  for (std::size_t i = 0; i < row.Words.Count; ++i) {
    if (i > 0) text += '|';
    text += row.Words.Items[i];
  }
  return text;
}
