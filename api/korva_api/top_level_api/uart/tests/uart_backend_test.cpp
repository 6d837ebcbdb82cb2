// The three DMA-UART back ends over a device layer of the test's own: the
// baud divisors and sync-counter bits of each register layout, the
// transmitter polls, the flags of open, start, stop and close, the frame
// records with their widened time stamps and reconstructed sync times, and
// the factory by name.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "DevAccessTable.h"
#include "UartBackends.h"
#include "board_fixture.h"
#include "vmpxi_api.h"

namespace {

// What the fake device layer answers and saw.
struct FakeUartDevice {
  // A register not yet set reads as 0, because both fakes use operator[], which inserts a zero
  // word for a new (bar, offset).
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> regs;  // (bar, offset) -> word
  // Holds no bar, so tests use it for order and emptiness and look at regs when the bar matters.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;            // (offset, value) in order
  std::int32_t startResult = ApiSuccess;
  std::int32_t stopResult = ApiSuccess;
  int starts = 0;
  int stops = 0;
  // A read of (bar, offset) answers these words one after the other first.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> scripted;
  int reads = 0;
};
FakeUartDevice g_dev;

// Scripted words are used up from the front, then the answer falls back to regs. With {0x00080000,
// 0x00080000, 0} on one register, the third read gives 0 and the fourth whatever regs holds there.
// Each call counts in reads, so a test can check the exact length of a polling loop.
std::int32_t fakeRead(plat::HANDLE, std::uint32_t bar, std::uint32_t offset, std::uint32_t* data) {
  ++g_dev.reads;
  auto& script = g_dev.scripted[{bar, offset}];
  if (!script.empty()) {
    *data = script.front();
    script.erase(script.begin());
  } else {
    *data = g_dev.regs[{bar, offset}];
  }
  return ApiSuccess;
}
// Storing into regs as well as the log lets a later fakeRead return the written word, which the
// read-modify-write and read-back checks depend on.
std::int32_t fakeWrite(plat::HANDLE, std::uint32_t bar, std::uint32_t offset, std::uint32_t data) {
  g_dev.regs[{bar, offset}] = data;
  g_dev.writes.emplace_back(offset, data);
  return ApiSuccess;
}
std::int32_t fakeStart(plat::HANDLE, std::uint32_t) {
  ++g_dev.starts;
  return g_dev.startResult;
}
std::int32_t fakeStop(plat::HANDLE, std::uint32_t) {
  ++g_dev.stops;
  return g_dev.stopResult;
}

class UartBackendTest : public korva_test::BoardFixture {
 protected:
  // Starts from a copy of the unknown-mode table, so entries not replaced here keep that table's
  // behaviour. The fresh g_dev gives every test zeroed counters and empty registers, which the
  // exact read and stop counts need.
  void SetUp() override {
    BoardFixture::SetUp();
    g_dev = FakeUartDevice{};
    table_ = kDevAccessUnknownMode;
    table_.registerRead = fakeRead;
    table_.registerWrite = fakeWrite;
    table_.openDmaUart = answerWith<ApiSuccess>;
    table_.startDmaUart = fakeStart;
    table_.stopDmaUart = fakeStop;
    previous_ = installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &table_);
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_boardCount = 1;
    g_boardProps[0].UartChnProp[0] = BOARD_UART_CHANNEL_PROP_EX{};
  }
  // The installed table is a member of this fixture, so the previous mode and table go back before
  // the object is destroyed. Of the board records, only UART channel 0 and the first sample rate
  // are reset here; a test that changes other fields must put them back itself.
  void TearDown() override {
    setDeviceAccessMode(previousMode_);
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, previous_);
    g_boardProps[0].UartChnProp[0] = BOARD_UART_CHANNEL_PROP_EX{};
    g_boardProps[0].SampleRateInfo[0].SampleRate = 0.0f;
    BoardFixture::TearDown();
  }
  static std::uint32_t reg(std::uint32_t bar, std::uint32_t offset) { return g_dev.regs[{bar, offset}]; }
  // Puts raw frames into the back end's frame memory from index 0.
  static void fillRing(korva::IfUartBackend& uart, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& raw) {
    // The ring has room for 16 frames of two words, data word first and time stamp second, and raw
    // must not be longer than that. The assertion ends only this helper, not the calling test, and
    // it compiles only because the helper returns void.
    DmaFrameMemory& ring = uart.getFrameMemory();
    ASSERT_TRUE(ring.allocate(korva::kUartRawFrameWords, 16));
    auto* words = static_cast<std::uint32_t*>(ring.address);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      words[2 * i] = raw[i].first;
      words[2 * i + 1] = raw[i].second;
    }
  }

  DevAccessTable table_{};
  const DevAccessTable* previous_ = nullptr;
  std::int32_t previousMode_ = 0;
};

struct PortCase {
  const char* name;
  // A plain function pointer, so the lambdas in kPorts must stay without captures.
  std::shared_ptr<korva::IfUartBackend> (*make)();
  std::uint32_t bar;
  std::uint32_t baudOffset;
  // Entries stand in the order of kRates, and both arrays are walked with the same index.
  std::uint32_t divisors[8];  // 9600 .. 921600; 0: refused
  std::uint32_t syncOffset;
  std::uint32_t syncMask;
  // Bits expected inside syncMask, indexed by code - 1. A 0 means the masked bits are cleared, not
  // that the code is refused.
  std::uint32_t syncBits[4];  // codes 1 .. 4
};

const PortCase kPorts[] = {
    {"4312 dLV",
     [] { return std::shared_ptr<korva::IfUartBackend>(std::make_shared<korva::UartBackend4312dlv>(0)); },
     2,
     0x150,
     {10417, 5208, 2604, 1736, 868, 434, 217, 0},
     0xC0,
     0x3,
     {1, 0, 0, 2}},
    {"CC2",
     [] { return std::shared_ptr<korva::IfUartBackend>(std::make_shared<korva::UartBackendCC2>(0, false)); },
     2,
     0xC0,
     {767, 383, 191, 127, 63, 31, 14, 7},
     0xC0,
     0xC0000000,
     {0x40000000, 0x80000000, 0, 0}},
    {"legacy",
     [] { return std::shared_ptr<korva::IfUartBackend>(std::make_shared<korva::UartBackendLegacy>(0, false)); },
     1,
     0xC0,
     {687, 343, 171, 114, 57, 28, 13, 0},
     0xC0,
     0x07000000,
     {0x01000000, 0x02000000, 0, 0}},
};
const std::uint32_t kRates[8] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

TEST_F(UartBackendTest, DivisorsAreWrittenBesideTheUpperBitsAndReadBack) {
  for (const PortCase& port : kPorts) {
    SCOPED_TRACE(port.name);
    auto uart = port.make();
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(kRates[i]);
      // The 0xABCD half must survive and the 0x1234 half must be replaced entirely: 9600 on the
      // CC2 is 767, so the register ends as 0xABCD02FF. On the CC2 and legacy ports the
      // sync-counter bits sit in the upper half of this same register, so a write of the bare
      // divisor would wipe them.
      g_dev.regs[{port.bar, port.baudOffset}] = 0xABCD0000u | 0x1234u;
      g_dev.writes.clear();
      if (port.divisors[i] == 0) {
        EXPECT_EQ(uart->setBaudRate(kRates[i]), ApiFailed);
        EXPECT_TRUE(g_dev.writes.empty());
        continue;
      }
      EXPECT_EQ(uart->setBaudRate(kRates[i]), ApiSuccess);
      EXPECT_EQ(reg(port.bar, port.baudOffset), 0xABCD0000u | port.divisors[i]);
      EXPECT_EQ(uart->getBaudRate(), kRates[i]);
    }
    EXPECT_EQ(uart->setBaudRate(12345), ApiFailed);
    // 200 is in none of the divisor lists, and the set upper half must not influence the lookup.
    g_dev.regs[{port.bar, port.baudOffset}] = 0xFFFF0000u | 200u;
    EXPECT_EQ(uart->getBaudRate(), 0u) << "a divisor of no rate";
  }
}

TEST_F(UartBackendTest, SyncCounterCodesSetOnlyTheirBits) {
  for (const PortCase& port : kPorts) {
    SCOPED_TRACE(port.name);
    auto uart = port.make();
    for (std::int32_t code = 1; code <= 4; ++code) {
      SCOPED_TRACE(code);
      // The alternating pattern has both set and clear bits in and around each mask, so a stray
      // change shows. On the CC2, code 2 clears the top two bits to 0x1A5A5A5A and sets bit 31,
      // giving 0x9A5A5A5A; on the legacy port, code 1 gives 0x595A5A5A.
      const std::uint32_t before = 0x5A5A5A5Au;
      g_dev.regs[{port.bar, port.syncOffset}] = before;
      EXPECT_EQ(uart->setSyncCounter(code), ApiSuccess);
      EXPECT_EQ(reg(port.bar, port.syncOffset), (before & ~port.syncMask) | port.syncBits[code - 1]);
    }
    g_dev.writes.clear();
    EXPECT_EQ(uart->setSyncCounter(5), ApiFailed);
    EXPECT_EQ(uart->setSyncCounter(0), ApiFailed);
    EXPECT_TRUE(g_dev.writes.empty()) << "nothing written for an unknown code";
  }
}

TEST_F(UartBackendTest, AByteWaitsForTheTransmitterAtMostAHundredPolls) {
  // Legacy: ready while BAR 1 0xC0 bit 19 is clear.
  korva::UartBackendLegacy legacy(0, true);
  // Two busy answers and then a ready one: the byte must go out on the third poll.
  g_dev.scripted[{1, 0xC0}] = {0x00080000, 0x00080000, 0};
  EXPECT_EQ(legacy.writeByte(0, 0x41), ApiSuccess);
  EXPECT_EQ(reg(1, 0xC4), 0x41u);
  // The script is used up by now, so this busy word answers every further poll and the loop has to
  // end by its own limit.
  g_dev.regs[{1, 0xC0}] = 0x00080000;
  g_dev.reads = 0;
  EXPECT_EQ(legacy.writeByte(0, 0x42), ApiUARTFIFOTimeout);
  EXPECT_EQ(g_dev.reads, 100);
  EXPECT_EQ(reg(1, 0xC4), 0x41u) << "nothing written";

  // 4312 dLV: ready while BAR 2 0x148 bit 6 is set.
  korva::UartBackend4312dlv dlv(0);
  g_dev.regs[{2, 0x148}] = 0x40;
  const std::uint8_t text[] = {'$', 'P', '\r'};
  EXPECT_EQ(dlv.writeBytes(0, text, 3), ApiSuccess);
  // The register keeps only the latest write, so finding the carriage return shows that the last
  // of the three bytes was sent.
  EXPECT_EQ(reg(2, 0x144), std::uint32_t{'\r'});

  // CC2 outside the simulation waits for the empty bit 21 at the end.
  korva::UartBackendCC2 cc2(0, false);
  g_dev.regs[{2, 0xC0}] = 0;  // ready, never empty
  g_dev.reads = 0;
  EXPECT_EQ(cc2.writeBytes(0, text, 3), ApiUARTFIFOTimeout);
  // One ready poll for each of the three bytes, then 200 polls for the empty bit before the
  // timeout is reported.
  EXPECT_EQ(g_dev.reads, 3 + 200);
  g_dev.regs[{2, 0xC0}] = 0x00200000;
  EXPECT_EQ(cc2.writeBytes(0, text, 3), ApiSuccess);
  korva::UartBackendCC2 simulatedCc2(0, true);
  g_dev.regs[{2, 0xC0}] = 0;
  EXPECT_EQ(simulatedCc2.writeBytes(0, text, 3), ApiSuccess) << "no final wait in the simulation";
}

TEST_F(UartBackendTest, FlagsFollowWhatTheDriverAnswers) {
  korva::UartBackendLegacy uart(0, true);
  EXPECT_FALSE(uart.isOpen());
  ASSERT_EQ(uart.open(), ApiSuccess);
  EXPECT_TRUE(uart.isOpen());
  EXPECT_FALSE(uart.isStarted());

  // The port is open at this point, so the refusal comes from the driver and not from a missing
  // open.
  g_dev.startResult = ApiFailed;
  EXPECT_EQ(uart.start(), ApiFailed);
  EXPECT_FALSE(uart.isStarted()) << "a refused start leaves the port stopped";
  EXPECT_FALSE(uart.isChannelStarted(0));
  g_dev.startResult = ApiSuccess;
  EXPECT_EQ(uart.start(), ApiSuccess);
  EXPECT_TRUE(uart.isStarted());
  EXPECT_TRUE(uart.isChannelStarted(0));
  EXPECT_FALSE(uart.isChannelStarted(1));
  EXPECT_FALSE(uart.isChannelStarted(-1));

  g_dev.stopResult = ApiFailed;
  // Closing a started port stops it first. When that stop fails, close gives up with its code and
  // leaves both flags set, so the same call can be repeated once the driver agrees.
  EXPECT_EQ(uart.close(), ApiFailed) << "the failing stop's code";
  EXPECT_TRUE(uart.isOpen());
  EXPECT_TRUE(uart.isStarted());
  g_dev.stopResult = ApiSuccess;
  EXPECT_EQ(uart.close(), ApiSuccess);
  EXPECT_FALSE(uart.isOpen());
  EXPECT_FALSE(uart.isStarted());
  // One stop from the refused close and one from the successful close.
  EXPECT_EQ(g_dev.stops, 2);
}

TEST_F(UartBackendTest, TimeStampsWidenOverTheirWrap) {
  korva::UartBackendLegacy uart(0, true);
  g_boardProps[0].UartChnProp[0].SyncCounter = 2;
  // The second raw stamp is smaller than the first, which counts as one wrap of the 32-bit counter
  // and puts 1 into the upper word of the second record.
  fillRing(uart, {{0x41, 0xFFFFFFF0u}, {0x42, 0x00000010u}});
  BOARD_UART_FRAME records[2] = {};
  ASSERT_EQ(uart.readFrames(0, 2, records), 2u);
  EXPECT_EQ(records[0].TimeStamp, 0x00000000FFFFFFF0ull);
  EXPECT_EQ(records[1].TimeStamp, 0x0000000100000010ull);
  EXPECT_EQ(records[1].Data, 0x42);
  EXPECT_EQ(uart.getTimestampWraps(), 1u);
  // Index 15 is the last of the 16 frames, so two frames from there do not fit and none is
  // delivered, not even the one that would.
  EXPECT_EQ(uart.readFrames(15, 2, records), 0u) << "a run past the ring";
}

TEST_F(UartBackendTest, SyncTimesOfTheCc2AndLegacyPorts) {
  // T 0x0000000101000010: wrap 1, raw 0x01000010, whose low 24 bits 0x10 do
  // not exceed s: the sync event lies before the 24-bit counter's wrap.
  struct Case {
    std::uint32_t code;
    std::uint32_t s;
    std::uint64_t expected;
  } cases[] = {
      {2, 0xFFFF00, ((0x0000000101000010ull - 1000000) & 0x00FFFFFFFF000000ull) | 0xFFFF00},
      {1, 0xFFFF00, ((0x0000000101000010ull - 5000) & 0x00FFFFFFFF000000ull) | 0xFFFF00},
      {2, 0x000008, 0x0000000101000008ull},  // low bits 0x10 above s
      {4, 0xFFFF00, 0},
      {3, 0x000008, 0},
  };
  // Checks the formula by hand: 0x101000010 less 1000000 is 0x100F0BDD0, masking the low 24 bits
  // leaves 0x100000000, and s fills them again.
  EXPECT_EQ(cases[0].expected, 0x0000000100FFFF00ull);
  // Code 1 steps back by the sample rate where code 2 steps back by 1000000. The low 24 bits are
  // masked off afterwards, so both reach the same sync time here.
  g_boardProps[0].SampleRateInfo[0].SampleRate = 5000.9f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    korva::UartBackendCC2 uart(0, true);
    g_boardProps[0].UartChnProp[0].SyncCounter = c.code;
    // Presets the upper word, so that the raw stamp 0x01000010 widens to 0x101000010. The back end
    // is new for each case, since the wrap count would otherwise carry over.
    uart.addTimestampWraps(1);
    // The data word carries s in its upper 24 bits and the received byte in the low 8: s 0xFFFF00
    // gives 0xFFFF0055.
    fillRing(uart, {{(c.s << 8) | 0x55u, 0x01000010u}});
    BOARD_UART_FRAME record{};
    ASSERT_EQ(uart.readFrames(0, 1, &record), 1u);
    EXPECT_EQ(record.Data, 0x55);
    EXPECT_EQ(record.SyncTime, c.expected);
    // Code 3 yields neither time, while code 4 keeps the time stamp and lacks only the sync time.
    EXPECT_EQ(record.TimeStamp, c.code == 3 ? 0 : 0x0000000101000010ull);
  }
}

TEST_F(UartBackendTest, ADlvFrameWithBit31GivesNoRecordInTheCountingCodes) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> raw = {{0x41, 100}, {0x80000042u, 200}, {0x43, 300}};
  for (std::uint32_t code : {1u, 4u, 2u, 3u}) {
    SCOPED_TRACE(code);
    korva::UartBackend4312dlv uart(0);
    g_boardProps[0].UartChnProp[0].SyncCounter = code;
    fillRing(uart, raw);
    BOARD_UART_FRAME records[3] = {};
    // In codes 1 and 4 the middle frame is dropped and the third moves up to index 1 with its
    // stamp 300. In codes 2 and 3 all three frames give records, with time stamps of 0.
    const bool counting = code == 1 || code == 4;
    ASSERT_EQ(uart.readFrames(0, 3, records), counting ? 2u : 3u);
    EXPECT_EQ(records[0].Data, 0x41);
    EXPECT_EQ(records[counting ? 1 : 2].Data, 0x43);
    EXPECT_EQ(records[counting ? 1 : 2].TimeStamp, counting ? 300u : 0u);
    EXPECT_EQ(records[0].SyncTime, 0u);
  }
}

TEST_F(UartBackendTest, ConfiguredRatesAndAutoBaud) {
  g_boardProps[0].UartChnProp[1].BaudRate = 57600;
  // The fraction must be cut off, not rounded: 115200.7 is expected as 115200. The CC2 and legacy
  // ports take their rate from this board-wide option, the 4312 dLV from the channel's own record.
  g_boardProps[0].AcqProp.OptionGPSUart = 115200.7f;
  EXPECT_EQ(korva::UartBackend4312dlv(0).getConfiguredBaudRate(1), 57600u);
  EXPECT_EQ(korva::UartBackend4312dlv(0).getConfiguredBaudRate(4), 0u);
  EXPECT_EQ(korva::UartBackendCC2(0, false).getConfiguredBaudRate(1), 115200u);
  EXPECT_EQ(korva::UartBackendLegacy(0, false).getConfiguredBaudRate(0), 115200u);
  EXPECT_FALSE(korva::UartBackend4312dlv(0).supportsAutoBaud());
  EXPECT_FALSE(korva::UartBackendCC2(0, false).supportsAutoBaud());
  EXPECT_TRUE(korva::UartBackendLegacy(0, false).supportsAutoBaud());
  // TearDown of this class does not reset channel 1 or the option, so they are cleared here.
  g_boardProps[0].UartChnProp[1].BaudRate = 0;
  g_boardProps[0].AcqProp.OptionGPSUart = 0.0f;
}

TEST_F(UartBackendTest, TheFactoryChoosesByTheUpdateTypeName) {
  struct Case {
    const char* key;
    const char* expected;  // null: no back end
  } cases[] = {
      {"<UartUpdateType>UartUpdate_43xx_dlv</UartUpdateType>", "dlv"},
      {"<UartUpdateType>uartupdate_korva_controller_v2</UartUpdateType>", "cc2"},
      {"<UartUpdateType>UartUpdate_Legacy</UartUpdateType>", "legacy"},
      {"<UartUpdateType>UartUpdate_None</UartUpdateType>", nullptr},
      {"<UartUpdateType>UartUpdate_Other</UartUpdateType>", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string text = std::string("<BoardProperties><BoardSetup><BaseBoard><Updater>") + c.key +
                             "</Updater></BaseBoard></BoardSetup></BoardProperties>";
    // Replaces the board's document in every round, so the factory must read the name anew on each
    // call.
    getBoardMgr().part<BoardDocuments>(0)->setPropertiesXML(korva_test::parseDocument(text.c_str()));
    const auto uart = korva::createUartBackend(0, false);
    if (!c.expected) {
      EXPECT_EQ(uart, nullptr);
      continue;
    }
    ASSERT_NE(uart, nullptr);
    const std::string expected = c.expected;
    // All three casts are compared in each round, so a back end of the wrong class fails even when
    // one is returned.
    EXPECT_EQ(dynamic_cast<korva::UartBackend4312dlv*>(uart.get()) != nullptr, expected == "dlv");
    EXPECT_EQ(dynamic_cast<korva::UartBackendCC2*>(uart.get()) != nullptr, expected == "cc2");
    EXPECT_EQ(dynamic_cast<korva::UartBackendLegacy*>(uart.get()) != nullptr, expected == "legacy");
  }
  EXPECT_EQ(korva::createUartBackend(129, false), nullptr);
}

}  // namespace
