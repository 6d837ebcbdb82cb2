// The step groups shared by the family init functions.
#include "FamilyInitSteps.h"

#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "LowVoltageTrims.h"
#include "OnBoardChips.h"
#include "TrimCommands.h"

namespace family_init {
namespace {

constexpr std::uint32_t kControlBar = 1;
constexpr std::uint32_t kControlRegister = 0x7C;
constexpr std::uint32_t kControlBit = 0x20;  // bit 5
constexpr std::uint32_t kPulseMs = 10;

constexpr int kAccelerationExpander = 1;
constexpr int kExpanderOutputRegister = 1;
constexpr int kAccelerationExpanderOutputs = 0x05;

constexpr std::uint32_t kFrontEndBuses[] = {0x10000, 0x100000};  // channels 0 and 4
constexpr int kFrontEndExpander = 0;
// address8 is the write address as sent on the bus, with the read/write bit included, so it
// mustn't be shifted again.
struct FrontEndWrite {
  int address8, reg;
  std::uint8_t value;
};
constexpr FrontEndWrite kFrontEndWrites[] = {{0x42, 2, 0xFC}, {0x42, 3, 0x07}, {0x44, 2, 0xFC}, {0x44, 3, 0x07}};

constexpr int kFirstCounterDac = 0x18;
constexpr int kFurtherCounterDac = 0x1E;
constexpr int kBothDacOutputs = 2;

constexpr int kChannelTca6424 = 0x44;
constexpr std::uint32_t kAllOutputs = 0;

// A channel number far above any real one, passed to the trim commands to address all AI channels
// in one call.
constexpr int kAllAiChannels = 100000;

// A board number outside the property table gives 0 channels. This keeps the array index in range
// and makes the loops over channels end without a single step.
std::uint32_t maxAiChannels(int board) {
  return board >= 0 && board < kBoardPropCount ? g_boardProps[board].FeatureInfo.Board.MaxChannelCountAI : 0;
}
std::uint32_t maxCounterChannels(int board) {
  return board >= 0 && board < kBoardPropCount ? g_boardProps[board].FeatureInfo.Board.MaxChannelCountCNT : 0;
}

}  // namespace

// The pattern "10" drives the bit high and then low, with kPulseMs after each level, so the pulse
// takes about 20 ms. The caller gets one result for the whole sequence.
int pulseControlBit(int board) {
  return setRegisterBits(board, kControlBar, kControlRegister, kControlBit, "10", kPulseMs);
}

// The channel number doubles as the chip's hardware address, so all these expanders share the
// base-board bus. The two zeros select outputs and no inversion.
void setUpChannelExpanders(int board, const StepResult& step) {
  for (std::uint32_t i = 0; i < maxAiChannels(board); ++i)
    step(i2c_generic::PCA9535::InitPCA9535(board, static_cast<int>(i), static_cast<int>(kI2CBaseBoardBusMask), 0, 0));
}

void setUpFrontEnds(int board, const StepResult& step) {
  for (std::uint32_t bus : kFrontEndBuses) {
    // The register writes below take no bus argument and go to whichever bus is selected, so this
    // selection must come before them.
    step(I2C_SetChnClkSource(board, static_cast<int>(bus)));
    step(i2c_generic::PCA9554::InitPCA9554(board, kFrontEndExpander, bus, 0, 0));
    bool failed = false;
    // The compound assignment always evaluates the write, so a failed one doesn't keep the rest
    // from being sent. Writing this as failed || write would skip them.
    for (const FrontEndWrite& w : kFrontEndWrites)
      failed |= i2c_generic::I2C_WriteReg8B(board, w.address8, w.reg, w.value) != 0;
    // The caller gets a third step for this bus only on failure. Two failed writes out of four
    // still count as one step, and a clean run reports just the selection and the expander.
    if (failed) step(ERR_SET_VALUE);
  }
}

void setUpAccelerationBaseBoard(int board, const StepResult& step) {
  step(I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)));
  setUpChannelExpanders(board, step);
  step(pulseControlBit(board));
  step(i2c_generic::PCA9554::InitPCA9554(board, kAccelerationExpander, kI2CBaseBoardBusMask, 0, 0));
  step(i2c_generic::PCA9554::SetPCA9554(board, kAccelerationExpander, kI2CBaseBoardBusMask, kExpanderOutputRegister,
                                        kAccelerationExpanderOutputs));
  // The front ends come last because this call selects other buses. A step added after it must not
  // assume that the base-board bus is still selected.
  setUpFrontEnds(board, step);
}

void setUpCounterDacs(int board, const StepResult& step) {
  // The loops below share this mapping, so both phases reach the same chip for a given counter.
  const auto dacOf = [](std::uint32_t counter) { return counter == 0 ? kFirstCounterDac : kFurtherCounterDac; };
  for (std::uint32_t k = 0; k < maxCounterChannels(board); ++k) {
    step(I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)));
    step(AD5XX7::I2C_PowerUpDownAD5627R(board, dacOf(k), kBothDacOutputs, true));
  }
  // The second loop starts only when the first has gone through every counter, so no reference is
  // switched on before all outputs are powered up. Merging the loops would break that order.
  for (std::uint32_t k = 0; k < maxCounterChannels(board); ++k) {
    step(I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)));
    step(AD5XX7::I2C_SetIntRefAD5627R(board, dacOf(k), 1));
  }
}

void updateTrims(int board, const StepResult& step) {
  step(CmdUpdateResCMR(board, 0, kAllAiChannels));
  step(CmdUpdateCTRIMM(board, 0, kAllAiChannels));
}

void setUpChannelTca6424(int board, bool skipDataAfterFailedDirection, const StepResult& step) {
  for (std::uint32_t ch = 0; ch < maxAiChannels(board); ++ch) {
    const int channel = static_cast<int>(ch);
    const std::uint32_t mask = I2C_GetChnClkSourceMask(channel);
    // Channels 0 to 7 have a mask. From channel 8 on it is 0, so each such channel is logged and
    // reported, and the loop goes on with the next.
    if (mask == 0) {
      KORVA_LOG(LogOnError, "board {}: AI channel {} has no I2C bus of its own, its expander is not set up", board,
                channel);
      step(ERR_INTERNAL_ERROR);
      continue;
    }
    const int direction = i2c_generic::Set_TCA6424_Direction(board, kChannelTca6424, mask, kAllOutputs);
    step(direction);
    // The direction failure has already been handed to the caller, so skipping the data write
    // loses no error. Without the flag the data is still sent and reported as a second step.
    if (direction != 0 && skipDataAfterFailedDirection) continue;
    // The word starts from zero rather than from the channel's stored word, so only the control
    // bits set next are sent: 0x10000. Output bits held earlier are dropped.
    std::uint32_t word = 0;
    ShiftReg_SetControlBits(board, channel, 1, 0, &word);
    // If this write fails, the stored word keeps its old value, so it isn't changed to something
    // the chip never accepted.
    const int data = i2c_generic::Set_TCA6424_Data(board, kChannelTca6424, mask, word);
    step(data);
    // The channel's image of its expander outputs follows what they now
    // hold; the trims and the channel updaters send copies of it.
    if (data == 0) channelExpanderWord(board, channel) = word;
  }
}

}  // namespace family_init
