// The command line: argument lists to the parsed result, bad ones to their
// error line; the help lists the options; --list's lines from a made-up
// /dev and /sys tree.
#include "cli/CommandLine.h"
#include "cli/DeviceList.h"
#include "cli/OptionTable.h"

#include "support/fake_tree.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// Compares field by field, the overrides separately, so a table case can check a whole parse
// result with one EXPECT_EQ. A field added to either struct must be added here and in PrintTo, or
// a wrong value in it goes unnoticed. Both functions stay outside the unnamed namespace because
// gtest finds them by argument-dependent lookup, which does not look into an unnamed namespace
// nested in the type's own.
bool operator==(const TStartOptions& a, const TStartOptions& b) {
  const TStartOverrides& x = a.Overrides;
  const TStartOverrides& y = b.Overrides;
  return std::tie(a.Action, a.Error, a.Device, a.SettingsFile, a.CaptureFile, a.LogFile,
                  a.ScriptFile, a.Headless,
                  a.Quiet) == std::tie(b.Action, b.Error, b.Device, b.SettingsFile, b.CaptureFile,
                                       b.LogFile, b.ScriptFile, b.Headless, b.Quiet) &&
         std::tie(x.Baud, x.DataBits, x.Parity, x.StopBits, x.Flow, x.Enter, x.Ansi) ==
             std::tie(y.Baud, y.DataBits, y.Parity, y.StopBits, y.Flow, y.Enter, y.Ansi);
}

// Writes " name=value" for a field that was given and nothing for one that was not, so a failure
// message tells an unset option from one set to 0 or to an empty string.
template <typename T>
void PrintField(std::ostream* os, const char* name, const std::optional<T>& value) {
  if (!value) return;
  *os << " " << name << "=";
  // The branch must be chosen at compile time, since a std::string cannot be cast to long. Strings
  // and chars print as they are, so parity shows as E and not 69; numbers and enums such as Flow
  // print as integers.
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, char>)
    *os << *value;
  else
    *os << static_cast<long>(*value);
}

// gtest calls this to show both sides of a failed comparison. The third good line would show,
// after its action number, device=/dev/pts/3 baud=9600 parity=E.
void PrintTo(const TStartOptions& o, std::ostream* os) {
  *os << "{action " << static_cast<int>(o.Action);
  if (!o.Error.empty()) *os << " error \"" << o.Error << "\"";
  PrintField(os, "device", o.Device);
  PrintField(os, "settings", o.SettingsFile);
  PrintField(os, "capture", o.CaptureFile);
  PrintField(os, "log", o.LogFile);
  PrintField(os, "script", o.ScriptFile);
  if (o.Headless) *os << " headless";
  if (o.Quiet) *os << " quiet";
  PrintField(os, "baud", o.Overrides.Baud);
  PrintField(os, "databits", o.Overrides.DataBits);
  PrintField(os, "parity", o.Overrides.Parity);
  PrintField(os, "stopbits", o.Overrides.StopBits);
  PrintField(os, "flow", o.Overrides.Flow);
  PrintField(os, "enter", o.Overrides.Enter);
  PrintField(os, "ansi", o.Overrides.Ansi);
  *os << "}";
}

namespace {

// One accepted command line. The expectation is a plain function pointer, so the lambdas in the
// table must not capture anything.
struct ParseCase {
  std::vector<std::string> arguments;
  void (*expect)(TStartOptions&);  // what differs from a plain start
};

// An entry states only its changes to a default TStartOptions, yet the whole result is compared,
// so an option that also sets some unrelated field fails its case.
const ParseCase kGoodLines[] = {
    {{}, [](TStartOptions&) {}},
    {{"/dev/ttyUSB0"}, [](TStartOptions& o) { o.Device = "/dev/ttyUSB0"; }},
    {{"-b", "9600", "-p", "even", "/dev/pts/3"},
     [](TStartOptions& o) {
       // The rate is held as text, whereas data and stop bits are numbers; parity is held as one
       // capital letter, so "even" becomes 'E'.
       o.Overrides.Baud = "9600";
       o.Overrides.Parity = 'E';
       o.Device = "/dev/pts/3";
     }},
    // Values joined to short options, the device first.
    {{"COM3", "-b115200", "-d7", "-s2", "-fsoft", "-ecrlf", "-mxterm"},
     [](TStartOptions& o) {
       o.Device = "COM3";
       o.Overrides.Baud = "115200";
       o.Overrides.DataBits = 7;
       o.Overrides.StopBits = 2;
       o.Overrides.Flow = fcSoft;
       o.Overrides.Enter = esCRLF;
       // The mode words map to numbers: text is 0, ansi 1 and xterm 2.
       o.Overrides.Ansi = 2;
     }},
    // Long options, "=" or the next argument; words in any case.
    {{"--baudrate=57600", "--databits", "5", "--parity=Mark", "--stopbits=1", "--flow", "HARD",
      "--enter=lf", "--mode", "ansi"},
     [](TStartOptions& o) {
       o.Overrides.Baud = "57600";
       o.Overrides.DataBits = 5;
       o.Overrides.Parity = 'M';
       o.Overrides.StopBits = 1;
       o.Overrides.Flow = fcHard;
       o.Overrides.Enter = esLF;
       o.Overrides.Ansi = 1;
     }},
    {{"-p", "space", "-f", "none", "-e", "cr", "-m", "text", "-p", "odd"},
     [](TStartOptions& o) {
       o.Overrides.Parity = 'O';  // the later one
       o.Overrides.Flow = fcNone;
       o.Overrides.Enter = esCR;
       o.Overrides.Ansi = 0;
     }},
    {{"-c", "board.ini", "--capture", "cap.bin", "--log=run.log", "rfc2217://lab:7000"},
     [](TStartOptions& o) {
       o.SettingsFile = "board.ini";
       o.CaptureFile = "cap.bin";
       o.LogFile = "run.log";
       o.Device = "rfc2217://lab:7000";
     }},
    {{"--headless", "--script", "boot.lua", "--quiet", "-cboard.ini", "tcp://[::1]:7001"},
     [](TStartOptions& o) {
       // Accepted because a script is named as well; --headless with only a device is one of the
       // bad lines.
       o.Headless = true;
       o.ScriptFile = "boot.lua";
       o.Quiet = true;
       o.SettingsFile = "board.ini";
       o.Device = "tcp://[::1]:7001";
     }},
    // A value is the next argument whatever it looks like.
    {{"--log", "-b"}, [](TStartOptions& o) { o.LogFile = "-b"; }},
    // After "--" and alone, "-" starts no option; names are bytes, kept as given.
    {{"--", "-b"}, [](TStartOptions& o) { o.Device = "-b"; }},
    {{"-"}, [](TStartOptions& o) { o.Device = "-"; }},
    {{"/dev/caf\xE9", "--capture", "\xFF.bin"},
     [](TStartOptions& o) {
       o.Device = "/dev/caf\xE9";
       o.CaptureFile = "\xFF.bin";
     }},
    // The first of --list, --help and --version given is answered.
    {{"-lh"}, [](TStartOptions& o) { o.Action = TStartAction::saList; }},
    {{"-b", "9600", "--version", "--help"},
     [](TStartOptions& o) {
       // Here the earlier option wins, unlike a repeated value such as -p, where the later one
       // does. The rate given before it is still recorded.
       o.Action = TStartAction::saVersion;
       o.Overrides.Baud = "9600";
     }},
    {{"ignored", "-h"},
     [](TStartOptions& o) {
       o.Action = TStartAction::saHelp;
       o.Device = "ignored";
     }},
};

TEST(CommandLineTest, GoodLinesGiveTheirOptions) {
  for (const ParseCase& c : kGoodLines) {
    std::string line;
    // The joined line serves only to name the case in a failure message; the parser gets the
    // separate arguments, so spaces or empty strings in them are not lost.
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    TStartOptions expected;
    // Starts from a fresh default for every case, so no change carries over from the one before.
    c.expect(expected);
    EXPECT_EQ(ParseCommandLine(c.arguments), expected);
  }
}

// One refused command line and its error text without the program name, which the test puts in
// front.
struct BadCase {
  std::vector<std::string> arguments;
  const char* error;
};

// The messages repeat the option as the user spelled it, -b or --baudrate, so both forms appear.
// Long names must be complete: --baud is unknown. The rate limits are tried from both sides, with
// 0 and with the eight digits of 12345678.
const BadCase kBadLines[] = {
    {{"--bogus"}, "unknown option '--bogus'"},
    {{"-b", "9600", "-x"}, "unknown option '-x'"},
    {{"--baud", "9600"}, "unknown option '--baud'"},
    {{"/dev/ttyUSB0", "-b"}, "-b needs a value: N"},
    {{"--parity"}, "--parity needs a value: none|even|odd|mark|space"},
    {{"--help=yes"}, "--help takes no value"},
    {{"-b", "fast"},
     "-b: 'fast' is not a rate: give a whole number of bits per second, 1 to 9999999"},
    {{"--baudrate=0"},
     "--baudrate: '0' is not a rate: give a whole number of bits per second, 1 to 9999999"},
    {{"-b12345678"},
     "-b: '12345678' is not a rate: give a whole number of bits per second, 1 to 9999999"},
    {{"-d", "9"}, "-d: '9' is not one of 5|6|7|8"},
    {{"-p", "x"}, "-p: 'x' is not one of none|even|odd|mark|space"},
    {{"-s1.5"}, "-s: '1.5' is not one of 1|2"},
    {{"--flow=rtscts"}, "--flow: 'rtscts' is not one of none|hard|soft"},
    {{"-e", ""}, "-e: '' is not one of cr|lf|crlf"},
    {{"-m", "vt100"}, "-m: 'vt100' is not one of text|ansi|xterm"},
    {{"--log="}, "--log: the file name is empty"},
    {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, "two devices given: '/dev/ttyUSB0' and '/dev/ttyUSB1'"},
    {{"-b", "9600", "COM3", "--", "-p"}, "two devices given: 'COM3' and '-p'"},
    {{""}, "the device name is empty"},
    {{"--headless", "/dev/ttyUSB0"}, "--headless needs --script FILE"},
    // An error wins over what the line asks, and the first one is named.
    {{"--help", "-b", "fast", "-d", "9"},
     "-b: 'fast' is not a rate: give a whole number of bits per second, 1 to 9999999"},
    {{"-lx"}, "unknown option '-x'"},
    // A control byte shows as \xHH, keeping the error one line.
    {{"-p", "even\n\x1B[2J"}, "-p: 'even\\x0A\\x1B[2J' is not one of none|even|odd|mark|space"},
};

// Only the action and the error are compared. What was parsed before the bad argument, such as the
// 9600 ahead of -x, is left out of the check.
TEST(CommandLineTest, BadLinesGiveOneErrorLine) {
  for (const BadCase& c : kBadLines) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    const TStartOptions options = ParseCommandLine(c.arguments);
    EXPECT_EQ(options.Action, TStartAction::saError);
    EXPECT_EQ(options.Error, std::string("brakmo-terminal: ") + c.error);
  }
}

TEST(CommandLineTest, LongValuesAreCutInTheErrorLine) {
  const std::string rate(200, '9');
  const std::string error = ParseCommandLine({"-b", rate}).Error;
  // Of the 200 nines, 64 are kept and followed by dots inside the quotes.
  EXPECT_NE(error.find("'" + std::string(64, '9') + "...'"), std::string::npos) << error;
  // A run of 65 nines anywhere would mean that the value also got into the line uncut.
  EXPECT_EQ(error.find(std::string(65, '9')), std::string::npos) << error;
}

// Every option the help shows, as it is spelled; the others are not shown.
TEST(CommandLineTest, HelpListsTheOptionsItShows) {
  const std::string help = HelpText();
  // Walks the option table itself, so a new row is checked without touching this test. A row with
  // a null Help is a hidden option and must not appear in the text.
  for (const TOptionRow& row : OptionRows()) {
    std::string spelled = std::string("--") + row.Long;
    // Builds the spelling the help uses: short form, comma, long form, then the value text unless
    // the option is a flag.
    if (row.Short != '\0') spelled = std::string("-") + row.Short + ", " + spelled;
    if (row.Kind != TValueKind::vkFlag) spelled += " " + ValueText(row);
    // The space or line end after the spelling keeps it from matching the beginning of a longer
    // one. Comparing with the Help test checks both directions: shown rows are found, hidden ones
    // are not.
    EXPECT_EQ(help.find(spelled + " ") != std::string::npos ||
                  help.find(spelled + "\n") != std::string::npos,
              row.Help != nullptr)
        << spelled;
  }
  // Searching backwards from position 0 can match only at the start, so this tests that the help
  // begins with the usage line.
  EXPECT_EQ(help.rfind("Usage: brakmo-terminal [options] [DEVICE]\n", 0), 0u);
}

// The paths the picker would offer, in its order, each with what sysfs tells;
// a product string of the device's own making cannot reach the terminal raw.
TEST(CommandLineTest, ListShowsTheDevicesOfTheTree) {
  // Both ports hang below this one USB device, as two interfaces of it, which is why they share
  // its ids and product text in the expected list.
  const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
  const std::string port = usb + "/1-1:1.0/ttyUSB0";
  const std::string acm = usb + "/1-1:1.1";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Entries take three forms: a bare path, "path -> target" for a link, and "path: text" for a
  // file with contents. Link targets are relative to the link's own directory, so substr(4) drops
  // the leading "sys/" that the ../ steps already reach.
  for (const std::string& entry : std::vector<std::string>{
           "dev/ttyUSB0",
           "dev/ttyUSB3",
           "dev/ttyACM0",
           "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> ../../ttyUSB0",
           "sys/class/tty/ttyUSB0 -> ../../" + port.substr(4) + "/tty/ttyUSB0",
           port + "/tty/ttyUSB0/device -> ../../../ttyUSB0",
           port + "/driver -> ../../../../../../../bus/usb-serial/drivers/ftdi_sio",
           "sys/class/tty/ttyACM0/device -> ../../../" + acm.substr(4),
           acm + "/driver -> ../../../../../../bus/usb/drivers/cdc_acm",
           usb + "/idVendor: 0403",
           usb + "/idProduct: 6001",
           usb + "/product: FT232R \x1B]0;owned\x07UART",
       })
    MakeTreeEntry(root.path(), entry);

  // ttyUSB0 is listed by its by-id link instead of its plain path. ttyUSB3 has no sysfs entry, so
  // its driver, ids and product are dashes. Columns are padded to their widest entry plus two
  // spaces, and the escape and bell bytes of the product come out as \x1B and \x07.
  EXPECT_EQ(DeviceListText(win32::ListSerialDevices(root.path().toStdString())),
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  ftdi_sio  0403:6001  "
            "FT232R \\x1B]0;owned\\x07UART\n"
            "/dev/ttyUSB3                                                    -         -          "
            "-\n"
            "/dev/ttyACM0                                                    cdc_acm   0403:6001  "
            "FT232R \\x1B]0;owned\\x07UART\n");
  // No devices gives an empty string, without a heading or a line end.
  EXPECT_EQ(DeviceListText({}), "");
}

}  // namespace
