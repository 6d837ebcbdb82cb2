// The current-value array of a board with a polling back end, on a test
// host: the simulated "KBT_COUNTER" entry with "Updater/PollingType" added
// to its description (no listed board has a polling back end yet). The
// back end chosen by name in any letter case, the array's size, its
// entries of unused channels, an address that stays the same over
// refreshes and a board reset, and the reset's stop of the polling in the
// control register.
#include <cstdint>
#include <string>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

struct PollingCase {
  const char* type;  // as the description writes it
  int32_t count;
  uint32_t control;
  int boardCounterEntry;  // the entry of the board counter's Used
};

void PrintTo(const PollingCase& c, std::ostream* os) { *os << c.type; }

class PolledCurrentValues : public HostTest, public ::testing::WithParamInterface<PollingCase> {
 protected:
  bool runWithPollingListing() {
    if (inInstalledCopy()) return false;
    const std::string updater = "<BdCntUpdateType>BdCntUpdate_CNT</BdCntUpdateType>";
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWithEdits(
            {{updater, updater, updater + "<PollingType>" + std::string(GetParam().type) + "</PollingType>"}}));
  }
  static uint32_t* pointer() {
    int64_t address = 0;
    EXPECT_EQ(api().GetParam_i64(0, CMD_BOARD_ACT_SAMPLE_VALUE_POINTER, &address), ERR_NONE);
    return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
  }
};

TEST_P(PolledCurrentValues, TheArrayStaysWhereItIsAndTheResetStopsPolling) {
  if (runWithPollingListing()) return;
  const PollingCase& c = GetParam();
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='02000009' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);

  const NumberAnswer count = getNumber(0, CMD_BOARD_ACT_SAMPLE_VALUE_COUNT);
  EXPECT_EQ(count.result, ERR_NONE);
  ASSERT_EQ(count.value, c.count);
  if (c.count == 0) {
    int64_t address = -1;
    EXPECT_EQ(api().GetParam_i64(0, CMD_BOARD_ACT_SAMPLE_VALUE_POINTER, &address), ERR_NOT_SUPPORTED_FUNCTION);
    EXPECT_EQ(address, 0);
    return;
  }

  // The numeric command that writes a BAR 1 register.
  const auto writeBar1 = [](uint32_t offset, uint32_t value) {
    return api().SetParam_i32(0, bar1Register(offset), static_cast<int32_t>(value));
  };
  for (int32_t entry = 0; entry < c.count; ++entry) {
    ASSERT_EQ(writeBar1(0xE00 + 4 * entry, 0x100u + entry), ERR_NONE);
  }

  // Nothing in use: every entry 0, whatever its register holds.
  const TextAnswer counters = getText("BoardId0/cnt", "channels");
  ASSERT_EQ(counters.result, ERR_NONE);
  for (int channel = 0; channel < std::stoi(counters.text); ++channel) {
    ASSERT_EQ(setText("BoardId0/CNT" + std::to_string(channel), "used", "False"), ERR_NONE) << channel;
  }
  ASSERT_EQ(setText("BoardId0/BoardCNT0", "used", "False"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/Discret0", "used", "False"), ERR_NONE);
  uint32_t* const address = pointer();
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(address, address + c.count), std::vector<uint32_t>(c.count, 0u));
  EXPECT_EQ(pointer(), address);

  // The board counter in use: its entry read from its register, the
  // others still 0.
  ASSERT_EQ(setText("BoardId0/BoardCNT0", "used", "True"), ERR_NONE);
  std::vector<uint32_t> expected(c.count, 0u);
  expected[c.boardCounterEntry] = 0x100u + c.boardCounterEntry;
  ASSERT_EQ(pointer(), address);
  EXPECT_EQ(std::vector<uint32_t>(address, address + c.count), expected);

  // Polling on, as a caller may switch it.
  ASSERT_EQ(writeBar1(c.control, 0x5A5A5A5B), ERR_NONE);
  (void)api().SetParam_i32(0, CMD_RESET_BOARD, 0);
  EXPECT_EQ(simulatedBar1Register(c.control), 0x5A5A5A59u) << "bit 1 cleared, the other bits kept";
  EXPECT_EQ(getNumber(0, CMD_BOARD_ACT_SAMPLE_VALUE_COUNT).value, c.count);
  EXPECT_EQ(pointer(), address) << "the host's address stays valid after a reset";
}

INSTANTIATE_TEST_SUITE_P(Families, PolledCurrentValues,
                         ::testing::Values(PollingCase{"POLLING_43XX_MULTI", 14, 0xE38, 12},
                                           PollingCase{"polling_cc2", 11, 0xE2C, 8},
                                           // A name of no back end: no array.
                                           PollingCase{"Polling_CC3", 0, 0, 0}));

}  // namespace
}  // namespace korva_host
