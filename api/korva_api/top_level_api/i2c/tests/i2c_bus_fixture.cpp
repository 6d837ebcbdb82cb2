/*
 * Simulates the two ways a driver reaches its chips and records what it does there. BusRecorder
 * stands in for the board access, so bytes moved by the I2C primitives end in its log, while
 * RecordingTransport takes the calls of drivers that use the board's transport. The fixture opens
 * board 0, puts the recorder in place and attaches the transport on request. expectBusCase then
 * loads a row's script, makes the call and compares result, log and bus-select writes.
 */
#include "i2c_bus_fixture.h"

#include <fmt/core.h>

#include "BoardRegisters.h"
#include "KorvaBackends.h"
#include "KorvaIoctl.h"
#include "korva_core/Seams.h"

namespace i2c_test {

std::string BusRecorder::log(int board) const {
  auto it = logs_.find(board);
  if (it == logs_.end()) return "";
  std::string joined;
  for (const std::string& token : it->second) joined += (joined.empty() ? "" : " ") + token;
  return joined;
}

int BusRecorder::starts(int board) const {
  auto it = starts_.find(board);
  return it == starts_.end() ? 0 : it->second;
}

bool BusRecorder::isOpen(int board) { return g_boardProps[board].Opened; }

int32_t BusRecorder::record(int board, BusByte event) {
  // A START is counted before the script is asked, so refused attempts count too and a script can
  // let a later one through.
  if (event.start) ++starts_[board];
  event.starts = starts_[board];
  if (refuse && refuse(event)) return 530;  // anything but ApiSuccess
  std::vector<std::string>& log = logs_[board];
  if (event.start) log.push_back("S");
  log.push_back(fmt::format("{}{:02X}", event.read ? "r" : "", event.byte));
  if (event.stop) log.push_back("P");
  return korva_dispatch::kDriverSuccess;
}

int32_t BusRecorder::readByteI2C(int board, uint8_t* byte, bool start, bool stop) {
  // The byte is only looked at here and leaves the queue once it is accepted, so a refused read
  // keeps it for the next attempt.
  const std::uint8_t next = reads.empty() ? 0xFF : reads.front();
  const int32_t rc = record(board, BusByte{true, start, stop, next, 0});
  if (rc == korva_dispatch::kDriverSuccess) {
    if (!reads.empty()) reads.pop_front();
    *byte = next;
  }
  return rc;
}

int32_t BusRecorder::writeByteI2C(int board, uint8_t byte, bool start, bool stop) {
  return record(board, BusByte{false, start, stop, byte, 0});
}

std::function<bool(const BusByte&)> refuseFirstStarts(int count) {
  // With a count of 2, STARTs 1 and 2 fail and 3 passes. Bytes without a START are never refused.
  return [count](const BusByte& b) { return b.start && b.starts <= count; };
}

int RecordingTransport::answer(std::string call) {
  calls.push_back(std::move(call));
  int rc = 0;
  if (!results.empty()) {
    rc = results.front();
    results.pop_front();
  }
  // Runs after failed calls as well, so simulated time passes for them too.
  if (afterCall) afterCall();
  return rc;
}

int RecordingTransport::readCommandWord(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command,
                                        std::uint16_t& out) {
  const int rc = answer(fmt::format("readCommandWord({},0x{:X},0x{:02X})", address7, busMask, command));
  if (rc == 0) out = word;
  return rc;
}

int RecordingTransport::readByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t& out) {
  const int rc = answer(fmt::format("readByte({},0x{:X})", address7, busMask));
  if (rc == 0) {
    out = bytes.front();
    // Keeps the last byte, which lets a script describe a status that no longer changes.
    if (bytes.size() > 1) bytes.pop_front();
  }
  return rc;
}

int RecordingTransport::writeByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t byte, int& attempts) {
  attempts = 1;
  return answer(fmt::format("writeByte({},0x{:X},0x{:02X})", address7, busMask, byte));
}

int RecordingTransport::writeCommandByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command,
                                         std::uint8_t value, int& attempts) {
  attempts = 1;
  return answer(fmt::format("writeCommandByte({},0x{:X},0x{:02X},0x{:02X})", address7, busMask, command, value));
}

int RecordingTransport::count(const std::string& name) const {
  int n = 0;
  // The parenthesis makes the whole name match, and position 0 limits the search to the beginning
  // of the call.
  for (const std::string& call : calls) n += call.rfind(name + "(", 0) == 0;
  return n;
}

void I2CBusFixture::SetUp() {
  BoardFixture::SetUp();
  makeBoards(1);
  g_boardCount = 1;
  g_boardProps[0].DeviceIndex = 0;
  ASSERT_TRUE(RtOpen(0));
  // Comes after RtOpen, and the lambda holds its own shared reference to the recorder. The
  // requests made while opening are dropped next, so tests see only their own.
  korva_seams::boardAccess.refill([access = bus]() -> korva_dispatch::IfBoardAccess& { return *access; });
  boards[0]->clearRequests();
}

void I2CBusFixture::TearDown() {
  RtClose(0);
  BoardFixture::TearDown();
}

void I2CBusFixture::installTransport() {
  // The name must be registered before createAll looks it up from the board's properties document.
  backendFactories().i2cAccess.registerType("I2CAccess_Test", [this](int) { return transport; });
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(
      document->load_string("<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test"
                            "</I2CAccess></Devices></BaseBoard></BoardSetup></BoardProperties>"));
  documents(0).setPropertiesXML(document);
  backends(0).getBackends()->createAll(0);
}

void I2CBusFixture::expectBusCase(const BusCase& c) {
  SCOPED_TRACE(c.name);
  bus->clear();
  // clear() empties only the log and the counters, so the script and the read queue are replaced
  // here.
  bus->refuse = c.refuse;
  bus->reads = c.reads;
  boards[0]->clearRequests();
  EXPECT_EQ(c.call(), c.result);
  EXPECT_EQ(bus->log(), c.log);
  EXPECT_EQ(busSelectWrites(), c.selections);
  if (c.check) c.check();
}

std::vector<std::uint32_t> I2CBusFixture::busSelectWrites() const {
  std::vector<std::uint32_t> values;
  for (const korva_test::RecordedRequest& r : boards[0]->requests()) {
    // Picks the writes to the bus-select register out of all driver requests: field 8 is 1, field
    // 12 is 0x50 and the value is in field 16.
    if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) == 0x50) values.push_back(r.input.u32(16));
  }
  return values;
}

}  // namespace i2c_test
