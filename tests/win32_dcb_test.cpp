// Mode strings and port-name resolution: the pure parts of the communications
// calls.
#include <windows.h>

#include "testing/scripted_serial.h"
#include "win32/comm_device.h"
#include "win32/handle_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <utility>

namespace {

// A DCB with every member set to something BuildCommDCBA must not touch.
DCB Marked() {
  // The braces zero what is not set below, so fBinary and fParity start at 0. A later check that
  // fBinary is 1 therefore shows that the call set it.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 1;
  dcb.fOutxCtsFlow = 1;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fRtsControl = RTS_CONTROL_TOGGLE;
  dcb.XonLim = 320;
  dcb.XoffLim = 3200;
  // ByteSize 1, Parity 9 and StopBits 9 match no row of the mode table. A field that the parser
  // forgets to write then fails its check instead of passing by luck.
  dcb.ByteSize = 1;
  dcb.Parity = 9;
  dcb.StopBits = 9;
  dcb.XonChar = 0x11;
  return dcb;
}

TEST(BuildCommDcb, ParsesModeStrings) {
  struct Row {
    const char* mode;
    DWORD baud;
    BYTE parity;
    DWORD fParity;
    BYTE byteSize;
    BYTE stopBits;
  };
  // Short baud codes stand for full rates: 96 gives 9600, 11 gives 110 and 19 gives 19200, while a
  // full number such as 56001 is taken as written. The port prefix is optional, letters may be in
  // either case, and blanks around a field are skipped. fParity is 0 for N and 1 for the other
  // four letters.
  const Row rows[] = {
      {"COM2:96,N,8,1", 9600, NOPARITY, 0, 8, ONESTOPBIT},
      {"96,N,8,1", 9600, NOPARITY, 0, 8, ONESTOPBIT},
      {"9600,n,8,1", 9600, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:11,N,8,1", 110, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:15,N,8,1", 150, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:30,N,8,1", 300, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:60,N,8,1", 600, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:12,N,8,1", 1200, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:24,N,8,1", 2400, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:48,N,8,1", 4800, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM1:19,N,8,1", 19200, NOPARITY, 0, 8, ONESTOPBIT},
      {"COM9:115200,e,7,2", 115200, EVENPARITY, 1, 7, TWOSTOPBITS},
      {"56001,O,5,1.5", 56001, ODDPARITY, 1, 5, ONE5STOPBITS},
      {"com3: 300 , M , 6 , 1", 300, 3, 1, 6, ONESTOPBIT},
      {"110,s,8,1", 110, 4, 1, 8, ONESTOPBIT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    DCB dcb = Marked();
    // A fresh marked DCB per row keeps one row's result from hiding a missing write in the next. A
    // refused mode ends the whole test here, since the checks below would only compare markers.
    ASSERT_TRUE(BuildCommDCBA(row.mode, &dcb));
    EXPECT_EQ(dcb.BaudRate, row.baud);
    EXPECT_EQ(dcb.Parity, row.parity);
    EXPECT_EQ(dcb.fParity, row.fParity);
    EXPECT_EQ(dcb.ByteSize, row.byteSize);
    EXPECT_EQ(dcb.StopBits, row.stopBits);
    EXPECT_EQ(dcb.fBinary, 1u);
    // Everything else as it was.
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    // The casts give both sides the same unsigned type, so the comparison does not mix signed and
    // unsigned values.
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_TOGGLE));
    EXPECT_EQ(dcb.XonLim, 320);
    EXPECT_EQ(dcb.XoffLim, 3200);
    EXPECT_EQ(dcb.XonChar, 0x11);
  }
}

// Trailing fields may be missing. "COM4:2400" changes the rate from 1 to 2400 but leaves ByteSize
// 1 and Parity 9 alone, so defaults are not filled in and old values are not checked for validity.
TEST(BuildCommDcb, LeftOffFieldsKeepTheirValues) {
  DCB dcb = Marked();
  ASSERT_TRUE(BuildCommDCBA("COM4:2400", &dcb));
  EXPECT_EQ(dcb.BaudRate, 2400u);
  EXPECT_EQ(dcb.ByteSize, 1);
  EXPECT_EQ(dcb.Parity, 9);
}

TEST(BuildCommDcb, RefusesWhatDoesNotParse) {
  // Near misses of the accepted forms: 97 and 5 are not short codes, byte sizes stop at 5 and 8,
  // and 99999999999 does not fit the 32-bit rate. A field may be left off at the end but not
  // skipped in the middle, as in "96,,8,1", and nothing may follow the stop bits.
  const char* modes[] = {"",           "COM2:",     "N,8,1",      "97,N,8,1",    "5,N,8,1",
                         "0000,N,8,1", "96,X,8,1",  "96,N,9,1",   "96,N,4,1",    "96,N,8,3",
                         "96,N,8,1,x", "96,,8,1",   "96;N;8;1",   "-9600,N,8,1", "99999999999,N",
                         "96,N:8,1",   "9600 baud", "96,N,8,1.25"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    DCB dcb = Marked();
    // Clearing the error first proves that the code read below comes from this call and not from
    // the previous mode.
    SetLastError(0);
    EXPECT_FALSE(BuildCommDCBA(mode, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_FALSE(BuildCommDCBA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

class PortNames : public ::testing::Test {
 protected:
  // The port map and the attached devices belong to the process, not to the fixture. Both are
  // reset after each test, also when an ASSERT ended it early, so that no mapping leaks into the
  // next one.
  void TearDown() override {
    SetCommPortMapA(nullptr);
    testing_seams::ScriptedSerial::DetachAll();
  }
  static std::string Resolve(const char* name, bool* isPort) {
    return win32::ResolvePortName(name, isPort);
  }
  // Returns 0 when the open succeeds, otherwise the error it left. A handle that did open is
  // closed at once, because ports are exclusive and a leftover handle would make the next open
  // fail for the wrong reason.
  static DWORD OpenError(const char* name) {
    SetLastError(0);
    HANDLE h =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return 0;
    }
    return GetLastError();
  }
};

TEST_F(PortNames, ResolveThroughTheMapThenTheDefaults) {
  // Entries end with a NUL and an empty entry ends the list. Blanks around name and path are
  // dropped, the first of two COM2 entries wins, and an entry without '=' is skipped.
  const char map[] = " com7 = /dev/ttyUSB0 \0COM2=/dev/pts/9\0COM2=/dev/second\0noequals\0\0";
  SetCommPortMapA(map);
  struct Row {
    const char* name;
    bool isPort;
    const char* path;
  };
  // Unmapped names COM1 to COM9 fall back to /dev/ttyS with the number less one, so com9 gives
  // /dev/ttyS8. COM10, COM0 and COM01 still count as port names but have no path, which keeps them
  // from being opened as ordinary files.
  const Row rows[] = {
      {"COM7", true, "/dev/ttyUSB0"},
      {"Com7", true, "/dev/ttyUSB0"},
      {"COM2", true, "/dev/pts/9"},
      {"COM1", true, "/dev/ttyS0"},
      {"com9", true, "/dev/ttyS8"},
      {"COM10", true, ""},
      {"COM0", true, ""},
      {"COM01", true, ""},
      {"COM", false, ""},
      {"notes.txt", false, ""},
      {"COM3.txt", false, ""},
      {"/dev/ttyS0", false, ""},
      // The device namespace holds the port names and nothing else.
      {R"(\\.\COM7)", true, "/dev/ttyUSB0"},
      {R"(\\.\com1)", true, "/dev/ttyS0"},
      {R"(\\.\COM10)", true, ""},
      {R"(\\.\notes.txt)", true, ""},
      {R"(\\.\../../etc)", true, ""},
      {R"(\\.\/dev/ttyS0)", true, ""},
      {R"(\\.\)", true, ""},
  };
  for (const Row& row : rows) {
    // Starting from the opposite of the expected answer makes a call that never writes isPort
    // fail.
    bool isPort = !row.isPort;
    EXPECT_EQ(Resolve(row.name, &isPort), row.path) << row.name;
    EXPECT_EQ(isPort, row.isPort) << row.name;
    EXPECT_EQ(win32::IsPortName(row.name), row.isPort) << row.name;
  }

  // A new map replaces the old one entirely.
  SetCommPortMapA("COM8=/dev/ttyACM0\0");
  bool isPort = false;
  // COM7 is gone from the map, so it gets its default again: 7 - 1 = 6.
  EXPECT_EQ(Resolve("COM7", &isPort), "/dev/ttyS6");
  EXPECT_EQ(Resolve("COM8", &isPort), "/dev/ttyACM0");
  SetCommPortMapA("");
  EXPECT_EQ(Resolve("COM8", &isPort), "/dev/ttyS7");
}

// The device dialog maps one name at a time; a new map from the settings
// replaces that too. What the map could not hold is refused.
TEST_F(PortNames, OneNameMapsToAPathUntilTheNextMap) {
  SetCommPortMapA("COM3=/dev/ttyUSB0\0COM4=/dev/ttyACM0\0");
  // The buffer starts as "unchanged", so a lookup that writes nothing cannot be mistaken for one
  // that found no path.
  auto path = [](const char* name) {
    char out[64] = "unchanged";
    GetCommPortPathA(name, out, sizeof out);
    return std::string(out);
  };

  // Name and path are trimmed and the name's case is ignored, as in the map. Only COM3 changes;
  // COM4 keeps its map entry. COM12 has no default, so it resolves through this call alone.
  EXPECT_TRUE(SetCommPortPathA(" com3 ", " /dev/pts/5 "));
  EXPECT_TRUE(SetCommPortPathA("COM12", "/dev/ttyUSB1"));
  EXPECT_EQ(path("COM3"), "/dev/pts/5");
  EXPECT_EQ(path("COM4"), "/dev/ttyACM0");
  EXPECT_EQ(path("COM12"), "/dev/ttyUSB1");
  EXPECT_EQ(path("COM5"), "/dev/ttyS4");

  // A name with '=' would be confused with the separator between name and path, and a line break
  // is refused in either part. Blanks alone count as empty, because trimming leaves nothing.
  const std::pair<const char*, const char*> refused[] = {
      {nullptr, "/dev/x"},     {"", "/dev/x"},       {" ", "/dev/x"},
      {"COM3", nullptr},       {"COM3", ""},         {"COM3", " \t"},
      {"COM=3", "/dev/x"},     {"COM3\n", "/dev/x"}, {"COM3", "/dev/x\n[SETTINGS]"},
      {"COM3", "/dev/x\rCOM"},
  };
  for (const auto& [name, device] : refused) {
    SCOPED_TRACE(std::string(name ? name : "(null)") + " -> " + (device ? device : "(null)"));
    SetLastError(0);
    EXPECT_FALSE(SetCommPortPathA(name, device));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A refused call must leave the earlier mapping in place, not clear it.
    EXPECT_EQ(path("COM3"), "/dev/pts/5");
  }

  // Cut to the buffer; a name that leads nowhere writes "" and says so.
  char shortBuffer[5];
  // Five bytes hold four characters and the NUL, so "/dev/pts/5" becomes "/dev". The result counts
  // the characters copied, without the NUL.
  EXPECT_EQ(GetCommPortPathA("COM3", shortBuffer, sizeof shortBuffer), 4u);
  EXPECT_STREQ(shortBuffer, "/dev");
  for (const char* nowhere : {"COM10", "notes.txt"}) {
    SetLastError(0);
    char out[16] = "unchanged";
    EXPECT_EQ(GetCommPortPathA(nowhere, out, sizeof out), 0u) << nowhere;
    EXPECT_STREQ(out, "") << nowhere;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << nowhere;
  }

  // Dropping the map also drops the names set one at a time: COM3 returns to its default and COM12
  // leads nowhere again.
  SetCommPortMapA(nullptr);
  EXPECT_EQ(path("COM3"), "/dev/ttyS2");
  EXPECT_EQ(path("COM12"), "");
}

TEST_F(PortNames, NamesThatResolveNowhereAreNotFound) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string plain = dir.filePath("plain.txt").toStdString();
  {
    HANDLE f = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(f));
  }
  // The NULs are added as single characters, since a C string appended with += or + would stop at
  // its first NUL. The last one ends the COM4 entry, and the one that c_str() supplies ends the
  // list.
  const std::string map = "COM5=" + dir.filePath("missing").toStdString() + '\0' + "COM6=" + plain +
                          '\0' + "COM4=" + dir.path().toStdString() + '\0';
  SetCommPortMapA(map.c_str());

  EXPECT_EQ(OpenError("COM10"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // In the device namespace neither the file nor its folder is a port, by
  // path or by a name relative to the current folder.
  const std::string device = R"(\\.\)";
  EXPECT_EQ(OpenError((device + plain).c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenError((device + dir.path().toStdString()).c_str()),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The current folder is shared by the whole process and this one is deleted with the
  // QTemporaryDir, so the old one is put back before the test goes on. The checks in between use
  // EXPECT, which does not leave early.
  const QString oldDir = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  EXPECT_EQ(OpenError((device + "plain.txt").c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenError((device + "COM10").c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(QDir::setCurrent(oldDir));
  EXPECT_EQ(OpenError("COM5"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Mapped to an ordinary file or a directory: still not a port.
  EXPECT_EQ(OpenError("COM6"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenError("COM4"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The file itself is untouched and still opens as a file by its own name.
  EXPECT_EQ(OpenError(plain.c_str()), 0u);
}

TEST_F(PortNames, ScriptedDevicesOverlayTheMapAndOutliveItsReplacement) {
  // Attached in lower case and opened as COM4. The map set afterwards names a path that does not
  // exist, so the open can succeed only if the scripted device is looked up before the map.
  auto com4 = testing_seams::ScriptedSerial::Attach("com4");
  SetCommPortMapA("COM4=/nonexistent/tty\0");
  HANDLE h =
      CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(com4->opens, 1);
  // Exclusive like a real port.
  EXPECT_EQ(OpenError("COM4"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(com4->closes, 1);

  testing_seams::ScriptedSerial::DetachAll();
  // With the device detached the map entry counts again, and its missing path gives the error.
  EXPECT_EQ(OpenError("COM4"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The test's own pointer keeps the counters readable after detaching. The count is still 1, so
  // neither the denied open nor the last one reached the device.
  EXPECT_EQ(com4->opens, 1);
}

}  // namespace
