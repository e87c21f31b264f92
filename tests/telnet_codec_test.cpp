// The telnet layer of network ports on byte scripts, the parsing of network
// port paths and the codes of failed connects.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/comport_changes.h"
#include "win32/errors.h"
#include "win32/network_address.h"
#include "win32/telnet_codec.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <netdb.h>

namespace {

using win32::TelnetCodec;
using Bytes = std::vector<std::uint8_t>;
using namespace win32::telnet;

// It stands for an option the codec neither asks for nor supports: requests for it are refused and
// its subnegotiations dropped in the rows below.
constexpr std::uint8_t kTerminalType = 24;

// What one Feed call gathered over all its pieces: the data bytes left after the telnet layer is
// taken out, the codec's answers, and the serial-control messages.
struct Decoded {
  Bytes data;
  Bytes replies;
  std::vector<TelnetCodec::ComPortMessage> messages;
};

// Feeds input to a codec that has sent its opening requests, in pieces of
// the given size (0: all at once).
Decoded Feed(TelnetCodec& codec, const Bytes& input, std::size_t piece) {
  Decoded out;
  // With piece 0 and empty input the step is 0, which cannot loop forever because the loop's
  // condition is false at once.
  const std::size_t step = piece == 0 ? input.size() : piece;
  for (std::size_t at = 0; at < input.size(); at += step) {
    const std::size_t n = std::min(step, input.size() - at);
    Bytes data(n);
    // The buffer is as long as the piece, since decoding can shrink data but not grow it, and is
    // cut to the count Decode returns. Replies and messages are passed on from piece to piece and
    // must be appended to, not replaced.
    data.resize(codec.Decode(input.data() + at, n, data.data(), &out.replies, &out.messages));
    out.data.insert(out.data.end(), data.begin(), data.end());
  }
  return out;
}

TEST(TelnetCodec, StartsByAskingForBinarySuppressGoAheadAndComPort) {
  TelnetCodec codec;
  Bytes out;
  codec.Start(&out);
  // Binary and suppress-go-ahead are asked for in both directions (WILL and DO), the port option
  // in one. Acceptance needs the peer's DO, so sending the request must leave it false.
  EXPECT_EQ(out, (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead,
                        kIac, kDo, kSuppressGoAhead, kIac, kWill, kComPort}));
  EXPECT_FALSE(codec.ComPortAccepted());
}

TEST(TelnetCodec, DecodesScripts) {
  struct Row {
    const char* name;
    Bytes input;
    Bytes data;
    Bytes replies;
    // Command byte and value of each message expected, the value with doubled IACs already made
    // single.
    std::vector<std::pair<std::uint8_t, Bytes>> messages;
    bool accepted;
    bool broken = false;  // a subnegotiation not well formed came
  };
  // In the rate row, 0, 1, IAC, IAC, 0 between the command 101 and IAC SE must give the four bytes
  // 0, 1, 0xFF, 0. Rows that end in plain letters also show that decoding resumes right after the
  // sequence before them.
  const Row rows[] = {
      {"plain data", {'a', 0, 0x0D, 0x0A, 0xFE}, {'a', 0, 0x0D, 0x0A, 0xFE}, {}, {}, false},
      {"doubled IAC is one data byte", {'x', kIac, kIac, 'y'}, {'x', 0xFF, 'y'}, {}, {}, false},
      {"answers to what was asked are not answered again",
       {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kDo,
        kComPort},
       {},
       {},
       {},
       true},
      {"an offered echo is refused, an unknown request too",
       {kIac, kWill, kEcho, kIac, kDo, kTerminalType},
       {},
       {kIac, kDont, kEcho, kIac, kWont, kTerminalType},
       {},
       false},
      {"each repeated request gets one answer",
       {kIac, kDo, kTerminalType, kIac, kDo, kTerminalType},
       {},
       {kIac, kWont, kTerminalType, kIac, kWont, kTerminalType},
       {},
       false},
      {"the server's rate answer, IAC doubled in the value",
       {'a', kIac, kSb, kComPort, 101, 0, 1, kIac, kIac, 0, kIac, kSe, 'b'},
       {'a', 'b'},
       {},
       {{101, {0, 1, 0xFF, 0}}},
       false},
      {"a modem-state notification",
       {kIac, kSb, kComPort, 107, 0x30, kIac, kSe},
       {},
       {},
       {{107, {0x30}}},
       false},
      {"NOP, an unknown command and another option's subnegotiation are dropped",
       {'1', kIac, kNop, '2', kIac, 200, '3', kIac, kSb, kTerminalType, 0, 'v', 't', kIac, kSe,
        '4'},
       {'1', '2', '3', '4'},
       {},
       {},
       false},
      {"a subnegotiation cut by another command is dropped, the command kept",
       {kIac, kSb, kComPort, 101, 1, kIac, kWill, kEcho, 'z'},
       {'z'},
       {kIac, kDont, kEcho},
       {},
       false,
       true},
      {"a serial-control subnegotiation without its command",
       {kIac, kSb, kComPort, kIac, kSe, 'z'},
       {'z'},
       {},
       {},
       false,
       true},
      {"an overlong subnegotiation is dropped whole",
       [] {
         Bytes b{kIac, kSb, kComPort, 101};
         // A hundred value bytes, more than the codec keeps. No message may come of them, not even
         // a shortened one, and the 'k' behind IAC SE must still arrive as data.
         b.insert(b.end(), 100, 7);
         b.insert(b.end(), {kIac, kSe, 'k'});
         return b;
       }(),
       {'k'},
       {},
       {},
       false,
       true},
  };
  for (const Row& row : rows) {
    // Byte by byte, each sequence is split at every possible place, so the codec has to carry its
    // state from one Decode call to the next.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(row.name) + (piece == 1 ? ", byte by byte" : ", whole"));
      // Each run needs a fresh codec, because acceptance and brokenness outlast the input that
      // caused them. Start comes first so that the peer's WILL and DO count as answers; its own
      // requests go to opening and stay out of the replies compared.
      TelnetCodec codec;
      Bytes opening;
      codec.Start(&opening);
      const Decoded got = Feed(codec, row.input, piece);
      EXPECT_EQ(got.data, row.data);
      EXPECT_EQ(got.replies, row.replies);
      // The loop below indexes got.messages by the expected count, so a differing size has to end
      // the test here.
      ASSERT_EQ(got.messages.size(), row.messages.size());
      for (std::size_t i = 0; i < row.messages.size(); ++i) {
        EXPECT_EQ(got.messages[i].command, row.messages[i].first);
        EXPECT_EQ(got.messages[i].value, row.messages[i].second);
      }
      EXPECT_EQ(codec.ComPortAccepted(), row.accepted);
      EXPECT_EQ(codec.Broken(), row.broken);
    }
  }
}

TEST(TelnetCodec, ARefusedComPortOptionIsReported) {
  TelnetCodec codec;
  Bytes opening;
  codec.Start(&opening);
  const Decoded got = Feed(codec, {kIac, kDont, kComPort}, 0);
  EXPECT_TRUE(got.replies.empty());  // it was only asked for, never on
  // Refusal is a state of its own: Accepted is already false after Start, so it cannot tell a
  // refusing server from one that has not answered yet.
  EXPECT_TRUE(codec.ComPortRefused());
  EXPECT_FALSE(codec.ComPortAccepted());
}

TEST(TelnetCodec, EveryByteValueSurvivesEncodingAndDecoding) {
  Bytes all(256);
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  Bytes encoded;
  TelnetCodec::EncodeData(all.data(), all.size(), &encoded);
  EXPECT_EQ(encoded.size(), 257u);  // only 0xFF doubles
  TelnetCodec codec;
  // The 257 bytes make 85 pieces of three and a last one of two, which holds both halves of the
  // doubled 0xFF. A pair split between two calls is covered by the byte-by-byte runs above.
  const Decoded got = Feed(codec, encoded, 3);
  EXPECT_EQ(got.data, all);
}

TEST(TelnetCodec, FramesComPortCommands) {
  Bytes out;
  // The rate goes out as four bytes, highest first: 0x00002580 is 9600. The second command's value
  // 0xFF is there to show that values are doubled inside the frame too, and both frames are
  // appended to the same buffer.
  TelnetCodec::EncodeComPort(win32::comport::kSetBaudRate, {0, 0, 0x25, 0x80}, &out);
  TelnetCodec::EncodeComPort(win32::comport::kSetControl, {0xFF}, &out);
  // The command bytes 1 and 5 are written as numbers, so a wrong value in the named constants
  // would show here.
  EXPECT_EQ(out, (Bytes{kIac, kSb, kComPort, 1, 0, 0, 0x25, 0x80, kIac, kSe,  //
                        kIac, kSb, kComPort, 5, kIac, kIac, kIac, kSe}));
}

// The server's side of a settings change: answers to the commands sent,
// each with what edit makes of the value asked for (nothing: no answer).
using Edit = std::function<std::optional<Bytes>(const TelnetCodec::ComPortMessage&)>;

// Joins the change tracker to a simulated server. The tests pass sent to each tracker call that
// may issue commands, and Answer consumes it. Time stands still unless a test moves now, so waits
// run out without real waiting.
struct FarPort {
  win32::ComPortChanges changes;
  win32::ComPortChanges::Clock::time_point now{};
  Bytes sent;  // commands not answered yet

  void Answer(bool reversed, const Edit& edit) {
    // The server's codec needs no Start: serial-control messages are delivered even when the
    // option was not agreed, as the rows of DecodesScripts show.
    TelnetCodec server;
    Bytes data(sent.size());
    Bytes replies;
    std::vector<TelnetCodec::ComPortMessage> commands;
    server.Decode(sent.data(), sent.size(), data.data(), &replies, &commands);
    // Cleared before the answers go in, because an answer that refuses a change makes the tracker
    // write its put-back commands into sent. Clearing afterwards would lose them.
    sent.clear();
    if (reversed) std::reverse(commands.begin(), commands.end());
    for (const TelnetCodec::ComPortMessage& command : commands) {
      // An empty edit echoes the value asked for, which confirms it. An edit that returns nothing
      // leaves the command unanswered.
      const std::optional<Bytes> value = edit ? edit(command) : command.value;
      // A server's answer carries the command's code plus 100: the rate command 1 is answered by
      // 101.
      if (value) changes.Answer({std::uint8_t(command.command + 100), *value}, now, &sent);
    }
  }
};

// Makes settings from a mode string in the order rate, parity, data bits, stop bits. The structure
// starts zeroed, so what the string does not set is the same each time.
DCB Mode(const char* mode) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  BuildCommDCBA(mode, &dcb);
  return dcb;
}

// A change is confirmed by the server's answers in whatever order they come;
// one answered otherwise, or left unanswered for 3 s, is refused, and the far
// port is sent back to what it ran, which the next answers confirm.
TEST(ComPortChanges, ConfirmsRefusesAndPutsTheFarPortBack) {
  namespace comport = win32::comport;
  // Alters the answer to one command with one particular value and echoes the others. The value
  // has to match as well because one command code, such as kSetControl, can carry different
  // settings. The captures are copies, as the returned function outlives this call's parameters.
  const auto only = [](std::uint8_t command, Bytes from, std::optional<Bytes> to) -> Edit {
    return [=](const TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
      if (m.command == command && m.value == from) return to;
      return m.value;
    };
  };
  struct Row {
    const char* name;
    const char* mode;
    bool reversed;
    Edit edit;
    // Zero means the change must be confirmed; otherwise it names the field refused, and the port
    // must end up at 9600,N,8,1 again.
    DWORD refused;  // COMMFIELD_ bits
  };
  // The rate bytes are highest first: 0xDAC0 is 56000, 0xE100 is 57600 and 0x9600 is 38400. The
  // cut-short answer has one byte where four belong.
  const Row rows[] = {
      {"answers in order", "115200,E,7,2", false, nullptr, 0},
      {"answers in reverse", "3000000,O,6,1", true, nullptr, 0},
      {"a DTR answer among them is no flow answer", "19200,N,8,1", false,
       only(comport::kSetControl, {comport::kControlNoFlow}, Bytes{comport::kControlDtrOn}),
       COMMFIELD_FLOW},
      {"56000 runs as 57600", "56000,N,8,1", false,
       only(comport::kSetBaudRate, {0, 0, 0xDA, 0xC0}, Bytes{0, 0, 0xE1, 0x00}), COMMFIELD_RATE},
      {"a rate answer cut short", "38400,N,8,1", false,
       only(comport::kSetBaudRate, {0, 0, 0x96, 0x00}, Bytes{0}), COMMFIELD_RATE},
      {"mark parity answered as none", "9600,M,8,1", true,
       only(comport::kSetParity, {comport::kParityMark}, Bytes{comport::kParityNone}),
       COMMFIELD_PARITY},
      {"1.5 stop bits unanswered", "9600,N,5,1.5", false,
       only(comport::kSetStopSize, {comport::kStopOneAndHalf}, std::nullopt), COMMFIELD_STOPBITS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FarPort far;
    // Every row first gets 9600,N,8,1 confirmed, so that a refused change has something to go back
    // to. Want comes before Connected, which sends the settings wanted.
    far.changes.Want(Mode("9600,N,8,1"));
    far.changes.Connected(far.now, &far.sent);
    far.Answer(false, nullptr);
    COMMCONFIRM confirm{};
    far.changes.Report(&confirm);
    ASSERT_TRUE(confirm.Known);

    far.changes.Change(Mode(row.mode), far.now, &far.sent);
    // Whole changes are counted, not commands: going to 115200,E,7,2 alters four settings and
    // still counts as one.
    EXPECT_EQ(far.changes.Unconfirmed(), 1u);
    far.Answer(row.reversed, row.edit);
    // A refusing answer has already put the put-back commands into sent. Empty means that all was
    // confirmed, where Expire must change nothing, or that an answer is missing, as with 1.5 stop
    // bits. The clock moves by exactly kAnswerTime, so reaching the limit already counts as
    // expired.
    if (far.sent.empty()) {  // no answer refused it: the wait runs out
      far.now += win32::ComPortChanges::kAnswerTime;
      far.changes.Expire(far.now, &far.sent);
    }
    EXPECT_EQ(far.changes.Refusals(), row.refused != 0 ? 1u : 0u);
    far.Answer(false, nullptr);  // the far port put back, when it was refused
    EXPECT_EQ(far.changes.Unconfirmed(), 0u);
    EXPECT_EQ(far.sent, Bytes{});
    far.changes.Report(&confirm);
    EXPECT_TRUE(confirm.Known);
    // The refused fields must still be reported after the far port has confirmed its old settings.
    EXPECT_EQ(confirm.RefusedFields, row.refused);
    // A refusal undoes the whole change, not just the field refused: for 9600,N,5,1.5 the data
    // bits return to 8 although the server confirmed 5.
    const DCB runs = row.refused != 0 ? Mode("9600,N,8,1") : Mode(row.mode);
    EXPECT_EQ(confirm.Confirmed.BaudRate, runs.BaudRate);
    EXPECT_EQ(confirm.Confirmed.ByteSize, runs.ByteSize);
    EXPECT_EQ(confirm.Confirmed.Parity, runs.Parity);
    EXPECT_EQ(confirm.Confirmed.StopBits, runs.StopBits);
    if (row.refused != 0) {
      // Refused holds what was asked for, not what the server answered: 56000 in the row answered
      // with 57600.
      EXPECT_EQ(confirm.Refused.BaudRate, Mode(row.mode).BaudRate);
    }
  }
}

// Nothing is put back before anything was confirmed, nor over a change that
// follows; a new connection sends the settings wanted and knows nothing yet.
TEST(ComPortChanges, PutsBackOnlyWhatWasConfirmed) {
  FarPort far;
  far.changes.Want(Mode("9600,N,8,1"));
  far.changes.Connected(far.now, &far.sent);
  far.sent.clear();  // never answered
  far.now += win32::ComPortChanges::kAnswerTime;
  far.changes.Expire(far.now, &far.sent);
  EXPECT_EQ(far.changes.Refusals(), 1u);
  EXPECT_EQ(far.sent, Bytes{}) << "nothing confirmed to go back to";

  // Once confirmed, 19200 is the setting a refusal could go back to, which makes the empty sent
  // further down meaningful.
  far.changes.Change(Mode("19200,N,8,1"), far.now, &far.sent);
  far.Answer(false, nullptr);
  far.changes.Change(Mode("56000,N,8,1"), far.now, &far.sent);
  far.changes.Change(Mode("57600,N,8,1"), far.now, &far.sent);
  // Both changes' commands wait in sent and are answered in one go. The first change's rate 56000
  // is answered with 0x4B00, which is 19200, and so refused; 57600 is echoed and confirmed.
  far.Answer(false, [](const TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
    if (m.command == win32::comport::kSetBaudRate && m.value == Bytes{0, 0, 0xDA, 0xC0})
      return Bytes{0, 0, 0x4B, 0x00};
    return m.value;
  });
  // The count runs on over the tracker's life: the first connection's timeout and the refused
  // 56000.
  EXPECT_EQ(far.changes.Refusals(), 2u);
  EXPECT_EQ(far.sent, Bytes{}) << "the later change sets the port anyway";
  COMMCONFIRM confirm{};
  far.changes.Report(&confirm);
  EXPECT_EQ(confirm.Confirmed.BaudRate, 57600u);

  far.changes.Connected(far.now, &far.sent);
  far.changes.Report(&confirm);
  // A new connection discards what was confirmed on the old one, since the far port may be running
  // anything until it answers.
  EXPECT_FALSE(confirm.Known);
  EXPECT_EQ(far.changes.Unconfirmed(), 1u);
  far.Answer(false, nullptr);
  far.changes.Report(&confirm);
  EXPECT_EQ(confirm.Confirmed.BaudRate, 57600u) << "the last change is what is wanted";
}

TEST(NetworkAddress, ParsesBothFormsAndRefusesTheRest) {
  struct Row {
    const char* path;
    bool ok;
    win32::NetworkScheme scheme;
    const char* host;
    const char* port;
  };
  using win32::NetworkScheme;
  // Ports run from 1 to 65535, the scheme may be in capitals, and brackets are stripped from an
  // IPv6 host. Refused rows leave out the last three fields, so their host and port are null
  // pointers.
  const Row rows[] = {
      {"rfc2217://labhost:7000", true, NetworkScheme::kRfc2217, "labhost", "7000"},
      {"TCP://10.0.0.5:23", true, NetworkScheme::kTcp, "10.0.0.5", "23"},
      {"tcp://[::1]:2001", true, NetworkScheme::kTcp, "::1", "2001"},
      {"rfc2217://rack-3.lab.example:65535", true, NetworkScheme::kRfc2217, "rack-3.lab.example",
       "65535"},
      {"tcp://host", false},
      {"tcp://host:", false},
      {"tcp://host:0", false},
      {"tcp://host:65536", false},
      {"tcp://host:70x", false},
      {"tcp://:7000", false},
      {"tcp://::1:7000", false},  // IPv6 only in brackets
      {"tcp://[::1]7000", false},
      {"tcp://ho st:7000", false},
      {"tcp://host:7000/path", false},
      {"telnet://host:23", false},
      {"/dev/ttyUSB0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    win32::NetworkAddress address;
    ASSERT_EQ(win32::ParseNetworkAddress(row.path, &address), row.ok);
    // Has to come before the comparisons, which must not compare a string with a refused row's
    // null pointers.
    if (!row.ok) continue;
    EXPECT_EQ(address.scheme, row.scheme);
    EXPECT_EQ(address.host, row.host);
    EXPECT_EQ(address.port, row.port);
  }
  EXPECT_TRUE(win32::LooksLikeNetworkAddress("tcp://host"));
  EXPECT_FALSE(win32::LooksLikeNetworkAddress("/dev/tcp"));
}

TEST(ConnectErrors, EachFailureHasItsOwnCode) {
  using win32::ErrnoSource;
  using win32::ErrorFromErrno;
  EXPECT_EQ(ErrorFromErrno(ECONNREFUSED, ErrnoSource::kConnect), DWORD{WSAECONNREFUSED});
  EXPECT_EQ(ErrorFromErrno(ENETUNREACH, ErrnoSource::kConnect), DWORD{WSAENETUNREACH});
  // An unreachable host shares the code of an unreachable network; the other connect errors here
  // have codes of their own.
  EXPECT_EQ(ErrorFromErrno(EHOSTUNREACH, ErrnoSource::kConnect), DWORD{WSAENETUNREACH});
  EXPECT_EQ(ErrorFromErrno(ETIMEDOUT, ErrnoSource::kConnect), DWORD{WSAETIMEDOUT});
  EXPECT_EQ(ErrorFromErrno(ECONNRESET, ErrnoSource::kConnect), DWORD{WSAECONNRESET});
  EXPECT_EQ(ErrorFromErrno(EACCES, ErrnoSource::kConnect), DWORD{ERROR_ACCESS_DENIED});
  // Name lookup reports EAI_ codes, which are numbered apart from errno and so need their own
  // translation. An unknown name and a temporary lookup failure both come out as host not found.
  EXPECT_EQ(win32::ResolveError(EAI_NONAME), DWORD{WSAHOST_NOT_FOUND});
  EXPECT_EQ(win32::ResolveError(EAI_AGAIN), DWORD{WSAHOST_NOT_FOUND});
}

}  // namespace
