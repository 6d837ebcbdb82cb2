// The DS2482 bridge operations through the board's I2C transport, and the
// line checks that outlast a 1-Wire reset however fast the transport is.
#include "Ds2482.h"

#include <gtest/gtest.h>

#include <functional>

#include "ApiErrorCodes.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using namespace i2c_generic::DS2482;

// Puts a recording transport on the board before each test, since the bridge operations go through
// the transport and not through the bus primitives.
class Ds2482Test : public I2CBusFixture {
 protected:
  void SetUp() override {
    // The base has to run first: it creates and opens board 0, which the transport is then
    // attached to.
    I2CBusFixture::SetUp();
    installTransport();
  }
};

// The bridge's 8-bit address 0x30 reaches the transport as the 7-bit 24. This call moves the read
// pointer to the status register, and the read below then delivers that register.
const std::string kPointToStatus = "writeCommandByte(24,0x20000,0xE1,0xF0)";
const std::string kStatusRead = "readByte(24,0x20000)";

TEST_F(Ds2482Test, OperationsSendTheBridgesCommands) {
  // Operations that read nothing must leave this marker alone, which is why most rows expect 0x11
  // again.
  std::uint8_t value = 0x11;
  struct Case {
    const char* name;
    std::function<int()> call;
    // Used up one per transport call, reads and writes alike. An exhausted or empty list means
    // success.
    std::deque<int> results;
    std::deque<std::uint8_t> bytes;
    int result;
    std::vector<std::string> calls;
    std::uint8_t value;
  };
  // The two pointer users differ on failure: OW_ReadRegister repeats a failed pointer write, while
  // OW_CheckLine gives up when its first one fails. In the row with one failed status read, the
  // results 0, 0, ERR_GET_VALUE stand for pointer set, status 0x01 (busy) and a failed read. The
  // pointer is then set again and 0x00 ends the polling.
  const Case cases[] = {
      {"1-Wire reset",
       [] { return OW_ResetLine(0, 0x30, 0x20000); },
       {},
       {0},
       ERR_NONE,
       {"writeByte(24,0x20000,0xB4)"},
       0x11},
      {"command without parameter",
       [] { return OW_SetRegister(0, 0x30, 0x20000, 0x96); },
       {ERR_SET_VALUE},
       {0},
       ERR_SET_VALUE,
       {"writeByte(24,0x20000,0x96)"},
       0x11},
      {"command with parameter",
       [] { return OW_WriteRegister(0, 0x30, 0x20000, 0xA5, 0x33); },
       {},
       {0},
       ERR_NONE,
       {"writeCommandByte(24,0x20000,0xA5,0x33)"},
       0x11},
      {"read-data register",
       [&] { return OW_ReadRegister(0, 0x30, 0x20000, 0xE1, &value); },
       {},
       {0x5A},
       ERR_NONE,
       {"writeCommandByte(24,0x20000,0xE1,0xE1)", kStatusRead},
       0x5A},
      {"register read after a failed pointer write",
       [&] { return OW_ReadRegister(0, 0x30, 0x20000, 0xF0, &value); },
       {ERR_SET_VALUE},
       {0x18},
       ERR_NONE,
       {kPointToStatus, kPointToStatus, kStatusRead},
       0x18},
      {"line idle at once",
       [] { return OW_CheckLine(0, 0x30, 0x20000); },
       {},
       {0x00},
       ERR_NONE,
       {kPointToStatus, kStatusRead},
       0x11},
      // A failed read after a busy status: the next pass sets the pointer again.
      {"status read fails once",
       [] { return OW_CheckLine(0, 0x30, 0x20000); },
       {0, 0, ERR_GET_VALUE},
       {0x01, 0x00},
       ERR_NONE,
       {kPointToStatus, kStatusRead, kStatusRead, kPointToStatus, kStatusRead},
       0x11},
      {"first pointer write fails",
       [] { return OW_CheckLine(0, 0x30, 0x20000); },
       {ERR_SET_VALUE},
       {0x01},
       ERR_SET_VALUE,
       {kPointToStatus},
       0x11},
      {"fast check reads only",
       [] { return OW_CheckLine_Fast(0, 0x30, 0x20000); },
       {},
       {0x01, 0x01, 0x00},
       ERR_NONE,
       {kStatusRead, kStatusRead, kStatusRead},
       0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport->calls.clear();
    transport->results = c.results;
    // Needs at least one entry even in rows that only write, because the transport's readByte
    // takes the front of the queue without checking.
    transport->bytes = c.bytes;
    value = 0x11;
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(transport->calls, c.calls);
    EXPECT_EQ(value, c.value);
  }
}

// Polling may stop only when both limits are passed, the number of reads and the duration of a
// reset.
TEST_F(Ds2482Test, ABusyLineIsPolledForTwoHundredAndOneReadsAndAtLeastAReset) {
  struct Case {
    const char* name;
    std::function<int()> call;
    std::int64_t transportNs;  // what one transport call takes
    int minReads;
  };
  // With calls of 100000 ns, 201 reads take at least 20.1 ms, far beyond 1.2 ms, so the read count
  // decides. With calls of 0 ns the count is reached too early and at least one more read must
  // follow.
  const Case cases[] = {
      // A transport as fast as the simulator: the reads go on until a reset
      // can have ended.
      {"instant transport", [] { return OW_CheckLine(0, 0x30, 0x20000); }, 0, 202},
      {"instant transport, fast check", [] { return OW_CheckLine_Fast(0, 0x30, 0x20000); }, 0, 202},
      // A slow bus: 201 reads take longer than a reset.
      {"slow transport", [] { return OW_CheckLine(0, 0x30, 0x20000); }, 100000, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport->calls.clear();
    transport->results.clear();
    // The last byte of the queue repeats, so a single 0x01 keeps the line busy for ever.
    transport->bytes = {0x01};
    transport->afterCall = [&] { clock.now += c.transportNs; };
    // Starts each row at zero, so the final clock value is the time this call took, in
    // nanoseconds.
    clock.now = 0;
    EXPECT_EQ(c.call(), ERR_GET_VALUE);
    const int reads = transport->count("readByte");
    EXPECT_GE(reads, c.minReads);
    if (c.transportNs != 0) {
      EXPECT_EQ(reads, 201);
    }
    EXPECT_GE(clock.now, 1200000) << "a 1-Wire reset lasts about 1.2 ms";
  }
}

TEST_F(Ds2482Test, WithoutATransportNothingIsSent) {
  // Undoes the installation made in SetUp. The fixture keeps its own reference, so the call list
  // can still be examined below.
  backends(0).getBackends()->releaseAll();
  std::uint8_t value = 0x11;
  const std::function<int()> calls[] = {
      [] { return OW_ResetLine(0, 0x30, 0x20000); },
      [] { return OW_SetRegister(0, 0x30, 0x20000, 0x96); },
      [] { return OW_WriteRegister(0, 0x30, 0x20000, 0xD2, 0xE1); },
      [&] { return OW_ReadRegister(0, 0x30, 0x20000, 0xE1, &value); },
      [] { return OW_CheckLine(0, 0x30, 0x20000); },
      [] { return OW_CheckLine_Fast(0, 0x30, 0x20000); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(transport->calls.empty());
  EXPECT_EQ(value, 0x11);
  EXPECT_EQ(bus->log(), "");
}

}  // namespace
}  // namespace i2c_test
