// The DS2482 link on the board's I2C transport and the raw bus: when the
// line check sets the read pointer, the bridge commands, and the triplet.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "DS2482Connection.h"
#include "i2c_bus_fixture.h"

namespace {

const std::string kPointToStatus = "writeCommandByte(24,0x8000000,0xE1,0xF0)";
const std::string kStatusRead = "readByte(24,0x8000000)";

class DS2482ConnectionTest : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    installTransport();
  }
  int full() const { return transport->count("writeCommandByte") - commandsBefore_; }
  void mark() { commandsBefore_ = transport->count("writeCommandByte"); }

  teds::DS2482Connection link{0, 0x30, 0x8000000};

 private:
  int commandsBefore_ = 0;
};

TEST_F(DS2482ConnectionTest, TheLineCheckSetsThePointerOnlyWhenItIsNotKnown) {
  EXPECT_FALSE(link.statusPointerKnown());
  EXPECT_EQ(link.checkLine(), 0);
  EXPECT_EQ(transport->calls, (std::vector<std::string>{kPointToStatus, kStatusRead}));
  transport->calls.clear();
  EXPECT_EQ(link.checkLine(), 0);
  EXPECT_EQ(transport->calls, (std::vector<std::string>{kStatusRead}));

  // The configuration write leaves the pointer on the configuration
  // register: the next byte write checks fully.
  EXPECT_EQ(link.writeConfig(0xA5), 0);
  transport->calls.clear();
  EXPECT_EQ(link.writeByte(0x33), 0);
  EXPECT_EQ(transport->calls,
            (std::vector<std::string>{kPointToStatus, kStatusRead, "writeCommandByte(24,0x8000000,0xA5,0x33)"}));
}

TEST_F(DS2482ConnectionTest, AfterADataReadTheLineCheckPointsAtTheStatusAgain) {
  transport->bytes = {0x00, 0x5A, 0x00};
  std::uint8_t value = 0;
  EXPECT_EQ(link.readByte(value), 0);
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(transport->calls, (std::vector<std::string>{"writeByte(24,0x8000000,0x96)", kStatusRead,
                                                        "writeCommandByte(24,0x8000000,0xE1,0xE1)", kStatusRead}));
  EXPECT_FALSE(link.statusPointerKnown());
  transport->calls.clear();
  EXPECT_EQ(link.checkLine(), 0);
  EXPECT_EQ(transport->calls, (std::vector<std::string>{kPointToStatus, kStatusRead}));
}

TEST_F(DS2482ConnectionTest, TheDeviceStateOfTheLastReset) {
  struct Case {
    std::deque<std::uint8_t> statuses;
    std::deque<int> results;
    int state;
  };
  const Case cases[] = {
      {{0x06}, {}, 3},                                            // short and presence: the short wins
      {{0x02}, {}, 2},                                            // presence
      {{0x00}, {}, 1},                                            // nobody answered in ten reads
      {{0x00}, std::deque<int>(2 * 201 * 10, ERR_SET_VALUE), 0},  // unreadable
  };
  for (const Case& c : cases) {
    transport->calls.clear();
    transport->bytes = c.statuses;
    transport->results = c.results;
    EXPECT_EQ(link.detect1WNodeDevice(), c.state);
  }
}

TEST_F(DS2482ConnectionTest, TheTripletTakesTheStatusOnceTheBridgeIsIdle) {
  // The line check on the transport, then the raw bus: command, direction,
  // and the status reads.
  bus->reads = {0x01, 0x01, 0xA0, 0xA0};
  std::uint8_t status = 0;
  EXPECT_EQ(link.triplet(1, status), 0);
  EXPECT_EQ(status, 0xA0);
  EXPECT_EQ(bus->log(), "S 30 78 80 P S 31 r01 r01 rA0 rA0 P");

  // Still busy after eleven reads: the status read with the stop is busy
  // too, and holds no search result.
  bus->clear();
  bus->reads = std::deque<std::uint8_t>(12, 0x01);
  status = 0x55;
  EXPECT_EQ(link.triplet(0, status), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(status, 0x55);
  EXPECT_EQ(bus->log(), "S 30 78 00 P S 31 r01 r01 r01 r01 r01 r01 r01 r01 r01 r01 r01 r01 P");

  // A refused address byte ends the triplet.
  bus->clear();
  bus->refuse = i2c_test::refuseFirstStarts(1);
  EXPECT_EQ(link.triplet(0, status), ERROR_TEDS_COMMUNICATION);
}

TEST_F(DS2482ConnectionTest, ABusyBridgeStopsWritesAndResets) {
  transport->bytes = {0x01};  // 1-Wire busy for ever
  EXPECT_EQ(link.writeByte(0x33), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(transport->count("writeCommandByte"), 1);  // the pointer only, no write
  EXPECT_EQ(link.writeBit(1), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(link.resetBus(), ERROR_TEDS_NOT_FOUND);
  std::uint8_t status = 0;
  EXPECT_EQ(link.triplet(0, status), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(bus->log(), "");
}

}  // namespace
