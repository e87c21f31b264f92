// The paced writer against the scripted serial device: how much one step
// takes from its source, in which pieces, and what holds it back.
#include "port/ComPort.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"
#include "transfer/PacedWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_seams::ScriptedSerial;

// Runs WritePaced once under set limits, queue fill, CTS state and device acceptance, then repeats
// it with those obstacles gone until the source is empty. The first step is checked for its hold,
// piece sizes and bytes taken, the whole run for the exact text. The letters repeat every 26 bytes
// and pieces are at most 64, so a full piece lost or sent twice would break the pattern.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(PacedWriterTest, OneStepByRoomFlowAndWhatThePortTakes) {
  struct Case {
    const char* name;
    std::size_t waiting;
    DWORD limit, fill;
    bool cts, flow;
    // Bytes the device takes from each successive write; with an empty list it takes whole pieces.
    std::deque<DWORD> accepts;
    TPaceHold hold;
    // Sizes offered, not taken: in the short-piece case 64 and 64 are offered but only 64 + 10 =
    // 74 are taken.
    std::vector<DWORD> writes;
    DWORD taken;
    int modemQueries;
  };
  const Case cases[] = {
      {"the limit, in pieces of 64", 200, 150, 0, true, true, {}, phNone, {64, 64, 22}, 150, 1},
      {"everything waiting", 100, 1024, 0, true, true, {}, phNone, {64, 36}, 100, 1},
      {"the queue's room", 200, 1024, 4096 - 100, true, true, {}, phNone, {64, 36}, 100, 1},
      {"a short piece ends the step", 300, 1024, 0, true, true, {64, 10}, phNone, {64, 64}, 74, 1},
      {"nothing taken", 300, 1024, 0, true, true, {0}, phNone, {64}, 0, 1},
      {"queue full: CTS not asked", 300, 1024, 4096, true, true, {}, phQueueFull, {}, 0, 0},
      {"CTS low under flow control", 300, 1024, 0, false, true, {}, phCts, {}, 0, 1},
      {"CTS low without flow control", 10, 1024, 0, false, false, {}, phNone, {10}, 10, 1},
      {"nothing waiting", 0, 1024, 0, true, true, {}, phNone, {}, 0, 1},
  };
  testing_seams::RecordingUiHost ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto com3 = ScriptedSerial::Attach("COM3");
    TComPort port;
    port.SetPortName("COM3");
    port.SetBaudName("115200");
    port.SetCtsFlow(c.flow);
    ASSERT_GE(port.Open(), 0);
    com3->outQueueFill = c.fill;
    com3->modemStatus = c.cts ? MS_CTS_ON : 0;
    com3->writeAccepts = c.accepts;
    // Counted from here, so that queries made while opening the port are left out.
    const int modemQueries = com3->modemStatusCalls;

    const std::string bytes = Bytes(c.waiting);
    std::size_t sent = 0;
    TBufferSource source(bytes, sent);
    const TPaceResult step = WritePaced(port, source, c.limit);

    EXPECT_EQ(step.hold, c.hold);
    EXPECT_EQ(step.taken, c.taken);
    // The source moves on only by what the port took, so the untaken rest of a short piece is
    // offered again.
    EXPECT_EQ(sent, c.taken);
    EXPECT_EQ(com3->writeSizes, c.writes);
    EXPECT_EQ(std::string(com3->written.begin(), com3->written.end()), bytes.substr(0, c.taken));
    EXPECT_EQ(com3->modemStatusCalls - modemQueries, c.modemQueries);

    // The next step goes on where the port stopped taking.
    com3->outQueueFill = 0;
    com3->modemStatus = MS_CTS_ON;
    com3->writeAccepts.clear();
    // The obstacles must be cleared first, since a held step also takes 0 and would end this loop
    // early.
    while (WritePaced(port, source, 1024).taken > 0) {
    }
    EXPECT_EQ(std::string(com3->written.begin(), com3->written.end()), bytes);
    port.Close();
    ScriptedSerial::DetachAll();
  }
}

}  // namespace
