// The current-value array of a board with a polling back end. On a test
// host, the simulated "KBT_COUNTER" entry with "Updater/PollingType" added
// to its description: the back end chosen by name in any letter case, the
// array's size, its entries of unused channels, an address that stays the
// same over refreshes and a board reset, and the reset's stop of the
// polling in the control register. On the listed 43xx MULTI-8, as its
// description gives it: the entries its channels in use want.
#include <cstdint>
#include <string>
#include <vector>

#include "HostLibrary.h"
#include "multi_43xx_entries.h"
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
};

uint32_t* pointer() {
  int64_t address = 0;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BOARD_ACT_SAMPLE_VALUE_POINTER, &address), ERR_NONE);
  return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
}

// The numeric command that writes a BAR 1 register.
int writeBar1(uint32_t offset, uint32_t value) {
  return api().SetParam_i32(0, bar1Register(offset), static_cast<int32_t>(value));
}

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

class ListedMultiPolling : public multi_43xx::OneEntryTest {};

// The eight-channel board: AI channel k at 0xE00 + 4k, counter 0 at 0xE20
// (Used) and 0xE24 (UsedSub), counter 1 at 0xE28 and 0xE2C, the board
// counter (the board has none) at 0xE30 and 0xE34; the control register
// 0xE38 follows the block.
TEST_F(ListedMultiPolling, TheEntriesOfTheChannelsInUseAreReadAndTheResetStopsPolling) {
  ASSERT_NO_FATAL_FAILURE(open(multi_43xx::k8));
  const NumberAnswer count = getNumber(0, CMD_BOARD_ACT_SAMPLE_VALUE_COUNT);
  EXPECT_EQ(count.result, ERR_NONE);
  ASSERT_EQ(count.value, 14);
  for (uint32_t entry = 0; entry < 14; ++entry) ASSERT_EQ(writeBar1(0xE00 + 4 * entry, 0xA000u + entry), ERR_NONE);

  const struct {
    const char* target;
    const char* item;
    const char* value;
    std::vector<uint32_t> entries;  // the entries read from their registers after this step
  } steps[] = {
      {"BoardId0/AIALL", "Used", "False", {}},          {"BoardId0/AI5", "Used", "True", {5}},
      {"BoardId0/AI0", "Used", "True", {0, 5}},         {"BoardId0/AI7", "Used", "True", {0, 5, 7}},
      {"BoardId0/CNT1", "used", "True", {0, 5, 7, 10}}, {"BoardId0/AI5", "Used", "False", {0, 7, 10}},
      {"BoardId0/CNT0", "used", "True", {0, 7, 8, 10}},
  };
  uint32_t* const address = pointer();
  ASSERT_NE(address, nullptr);
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.target) + " " + step.value);
    ASSERT_EQ(setText(step.target, step.item, step.value), ERR_NONE);
    std::vector<uint32_t> expected(14, 0u);
    for (const uint32_t entry : step.entries) expected[entry] = 0xA000u + entry;
    ASSERT_EQ(pointer(), address);
    EXPECT_EQ(std::vector<uint32_t>(address, address + 14), expected);
  }

  // A register changes between two refreshes: the array follows it.
  ASSERT_EQ(writeBar1(0xE1C, 0x12345678u), ERR_NONE);
  ASSERT_EQ(pointer(), address);
  EXPECT_EQ(address[7], 0x12345678u);

  // Polling on, as a caller may switch it; the reset switches it off and
  // keeps the other bits.
  ASSERT_EQ(writeBar1(0xE38, 0x00010003u), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
  EXPECT_EQ(simulatedBar1Register(0xE38), 0x00010001u);
  EXPECT_EQ(getNumber(0, CMD_BOARD_ACT_SAMPLE_VALUE_COUNT).value, 14);
}

}  // namespace
}  // namespace korva_host
