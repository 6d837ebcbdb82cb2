// The timing microcontroller's items over a microcontroller access double
// that keeps the memory it is written, and "ReadUart" over a line reader
// double, through the real router.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "McuAccess.h"
#include "boardInfoSystemInfo.h"
#include "config_rows.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

// The McuType is the key under which McuItems registers its factory; the two texts have to agree.
constexpr const char* kTimingBoard =
    "<BoardProperties><BoardSetup><BaseBoard><McuType>MCU_STM32_PTP_CC2</McuType></BaseBoard></BoardSetup>"
    "</BoardProperties>";

// Byte memory by address; a read or write outside the two items' bytes
// fails as the boot loader refuses it.
class MemoryMcu final : public mcu_access::IfMCUAccess {
 public:
  // Addresses never written read as 0, because looking one up inserts a zero byte.
  std::map<std::uint32_t, std::uint8_t> memory;
  // Counts calls, not bytes: a four-byte value written in one call adds 1.
  int writes = 0;
  bool failReads = false;
  // Bytes missing from the end of a read that still answers 0: with 1, a request for six bytes
  // delivers five.
  std::size_t shortReadBy = 0;

  int resetDevice(std::uint32_t) override { return 0; }
  int clearReceiveBuffer(std::uint32_t) override { return 0; }
  int writeData(std::uint32_t address, std::vector<std::uint8_t> data) override {
    ++writes;
    for (std::size_t i = 0; i < data.size(); ++i) memory[address + static_cast<std::uint32_t>(i)] = data[i];
    return 0;
  }
  int readData(std::uint32_t address, std::size_t length, std::vector<std::uint8_t>& data) override {
    if (failReads) return ERR_INTERNAL_ERROR;
    data.clear();
    // Adding to the index instead of subtracting from the length keeps the unsigned arithmetic
    // from wrapping when shortReadBy exceeds the length.
    for (std::size_t i = 0; i + shortReadBy < length; ++i)
      data.push_back(memory[address + static_cast<std::uint32_t>(i)]);
    return 0;
  }
  int eraseFlash() override { return 0; }
  std::uint32_t flashBaseAddress() const override { return mcu_access::kFlashBaseAddress; }
  int waitForAck(std::uint32_t) override { return 0; }
};

class McuItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(1, kTimingBoard);
    // The factory holds a copy of the shared pointer, so the backend works on the very object
    // whose memory and counters the tests inspect. It has to be registered before createMcuAccess
    // asks for it.
    backendFactories().mcuAccess.registerType("MCU_STM32_PTP_CC2", [held = mcu](int) { return held; });
    getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->createMcuAccess(0);
  }
  // Looks at the memory directly, not through readData, so failReads and shortReadBy have no
  // influence here.
  std::vector<std::uint8_t> bytesAt(std::uint32_t address, std::size_t length) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(mcu->memory[address + static_cast<std::uint32_t>(i)]);
    return bytes;
  }
  static int set(const char* item, const char* value) { return InternalSetParamStruct_str("BoardId0", item, value); }
  static std::string get(const char* item, int expected = 0) {
    // The preset text reveals a failed read that leaves the caller's string untouched.
    std::string text = "old";
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0", item, text), expected) << item;
    return text;
  }
  std::shared_ptr<MemoryMcu> mcu = std::make_shared<MemoryMcu>();
};

// The value is stored in two's complement: -100 is 0xFFFFFF9C, since 256 - 100 = 156 = 0x9C, and
// its most significant byte goes to 0x20C. The cases include both ends of the 32-bit range, and a
// leading plus is accepted but not read back.
TEST_F(McuItems, TheClockCompensationIsFourSignedBytesMostSignificantFirst) {
  const struct {
    const char* value;
    std::vector<std::uint8_t> bytes;
    const char* read;
  } cases[] = {
      {"-100", {0xFF, 0xFF, 0xFF, 0x9C}, "-100"},
      {"+7", {0, 0, 0, 7}, "7"},
      {"2147483647", {0x7F, 0xFF, 0xFF, 0xFF}, "2147483647"},
      {"-2147483648", {0x80, 0, 0, 0}, "-2147483648"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(set("clockcompensationvalue", c.value), 0) << c.value;
    EXPECT_EQ(bytesAt(0x20C, 4), c.bytes) << c.value;
    EXPECT_EQ(get("clockcompensationvalue"), c.read) << c.value;
  }
}

// The first two values lie one beyond either end of the range. The others show that the whole text
// must be a decimal number: no blanks, no sign alone or doubled, no hexadecimal and no exponent.
TEST_F(McuItems, AClockCompensationThatIsNoSigned32BitNumberWritesNothing) {
  for (const char* value : {"2147483648", "-2147483649", " 5", "5 ", "", "+", "-", "+-5", "0x10", "1e3"}) {
    EXPECT_EQ(set("clockcompensationvalue", value), ERR_INVALID_VALUE) << "'" << value << "'";
  }
  EXPECT_EQ(mcu->writes, 0);
}

// Colons may stand between some of the bytes and be missing between others, and digits may be in
// either case; the read always answers upper case with all the colons.
TEST_F(McuItems, ThePtpAddressIsSixBytesWithOrWithoutColons) {
  for (const char* value : {"001122AABBCC", "00:11:22:aa:bb:cc", "0011:22aabb:cc"}) {
    // Cleared so that the bytes of the round before cannot stand in for a write that did not
    // happen.
    mcu->memory.clear();
    ASSERT_EQ(set("ptpmacaddress", value), 0) << value;
    EXPECT_EQ(bytesAt(8, 6), (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC})) << value;
    EXPECT_EQ(get("ptpmacaddress"), "00:11:22:AA:BB:CC") << value;
  }
  // Taken after the accepted writes, so that the comparison below sees only what the bad addresses
  // add.
  const int written = mcu->writes;
  // In order: five bytes, eleven digits, a character that is not hexadecimal, seven bytes, and
  // nothing.
  for (const char* value : {"00:11:22:AA:BB", "00:11:22:AA:BB:C", "00:11:22:AA:BB:CG", "00:11:22:AA:BB:CC:DD", ""})
    EXPECT_EQ(set("ptpmacaddress", value), ERR_INVALID_VALUE) << value;
  EXPECT_EQ(mcu->writes, written) << "nothing written for a bad address";
}

// The two failures are told apart. A read that fails is answered with ERROR_REGISTER_READ_FAILED,
// whatever code the access gave, here ERR_INTERNAL_ERROR. A read that succeeds with too few bytes
// is answered with ERR_INTERNAL_ERROR.
TEST_F(McuItems, AFailedOrShortReadLeavesAnEmptyText) {
  mcu->failReads = true;
  EXPECT_EQ(get("ptpmacaddress", ERROR_REGISTER_READ_FAILED), "");
  EXPECT_EQ(get("clockcompensationvalue", ERROR_REGISTER_READ_FAILED), "");
  mcu->failReads = false;
  mcu->shortReadBy = 1;
  EXPECT_EQ(get("ptpmacaddress", ERR_INTERNAL_ERROR), "");
  EXPECT_EQ(get("clockcompensationvalue", ERR_INTERNAL_ERROR), "");
}

TEST(GroupItems, ABoardBeyondTheVirtualBoardIsNotFound) {
  std::string text;
  EXPECT_EQ(GetGroupAI_Str(129, 0, text), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(SetGroupDiscret_Str(-1, 0, "1"), ERR_BOARD_NOT_FOUND);
  // The board number is valid here; it is the null text that is refused.
  EXPECT_EQ(SetGroupCNT_Str(0, 0, nullptr), ERR_PARAM_INVALID);
}

class UartItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(1, kTimingBoard);
  }
  void TearDown() override {
    // The doubles refer to counters local to the tests, so none may outlive its test.
    korva_seams::readUARTLine.clear();
    ConfigDocumentTest::TearDown();
  }
};

// Each read lasts as long as the double is told; the reads are repeated
// while the 250 ms since the first began have not passed. However slow the
// machine, reads of 100 ms stop after the third (a fourth would begin at
// 300 ms at the earliest), and a read longer than the 250 ms is not
// repeated at all.
TEST_F(UartItems, ReadUartRepeatsEmptyReadsFor250MsAndAnswersTheLastResult) {
  constexpr auto kRepeatFor = std::chrono::milliseconds(250);
  const struct {
    int readMs;
    int mostReads;
  } cases[] = {{100, 3}, {300, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readMs);
    int reads = 0;
    // Refilled in each round, because the double refers to that round's counter and carries its
    // read time.
    korva_seams::readUARTLine.refill([&reads, c](int, int, std::uint32_t timeoutMs, std::string& line) {
      EXPECT_EQ(timeoutMs, 100u);
      ++reads;
      line = "";
      std::this_thread::sleep_for(std::chrono::milliseconds(c.readMs));
      return static_cast<int>(ERR_INTERNAL_ERROR);
    });
    std::string text = "host's";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0", "ReadUart", text), ERR_INTERNAL_ERROR);
    // Holds for both cases: three reads of 100 ms or one of 300 ms both last beyond the 250 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kRepeatFor);
    EXPECT_GE(reads, 1);
    // Only an upper limit is checked besides the one read, since a slow machine may fit in fewer.
    EXPECT_LE(reads, c.mostReads);
    EXPECT_EQ(text, "") << "nothing of a failed read comes out";
  }
}

// Neither a line nor ERR_UART_NOT_STARTED is retried, unlike the empty read with
// ERR_INTERNAL_ERROR above. A good line comes out with its carriage return, while the partial
// "$GP" that accompanies an error is dropped.
TEST_F(UartItems, ReadUartAnswersALineOrAUartErrorAtOnce) {
  const struct {
    int result;
    const char* line;
    const char* text;
  } cases[] = {{0, "$GPGGA\r", "$GPGGA\r"}, {ERR_UART_NOT_STARTED, "$GP", ""}};
  for (const auto& c : cases) {
    int reads = 0;
    korva_seams::readUARTLine.refill([&reads, c](int, int channel, std::uint32_t, std::string& line) {
      EXPECT_EQ(channel, 0) << "the board's UART 0";
      ++reads;
      line = c.line;
      return c.result;
    });
    std::string text = "host's";
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0", "ReadUart", text), c.result);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace config_test
