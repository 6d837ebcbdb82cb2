// The bring-up of the 4326 dACC boards.
#include "InitKorva4326dAcc.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ApiLog.h"
#include "ApiXmlParams.h"
#include "BoardProp.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "I2CBus.h"
#include "InitFunctionTable.h"
#include "OnBoardChips.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr std::uint16_t kDaccTrimSwitch = 0x3000;  // expander outputs 12 and 13
constexpr int kDaccTrimPoti = 1;

// A decimal integer in the signed 32-bit range with an optional sign, the
// whole text; anything else throws.
int daccTrimValue(const std::string& text, int board, int channel) {
  // std::from_chars takes a leading minus but no plus, so a plus is removed by hand: "+7" gives 7
  // and "-5" gives -5.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  // Rejects what removing the plus would let through: "+-5" leaves "-5", which would parse, but
  // the original text starts with a plus. An empty text or a lone "+" leaves no digits and is
  // refused too.
  const bool signedDigits = !digits.empty() && (digits.front() == '-' ? text.front() != '+' : true);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters such as "12 ", and the error check refuses values
  // out of range such as 2147483648.
  if (!signedDigits || error != std::errc() || end != digits.data() + digits.size())
    throw std::runtime_error(
        fmt::format("board {}: common-mode trim of AI channel {} is not a number: '{}'", board, channel, text));
  return value;
}

// A port as it was before the first write to it. The trimming derives its port values from this
// copy, and the last loop puts it back.
struct DaccSavedPort {
  int channel;
  std::uint16_t value;
};

}  // namespace

int initKorva_4326dACC(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_4326dACC", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  const auto take = [&](int rc) { board_init::takeStep(trace, result, rc); };
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  family_init::setUpAccelerationBaseBoard(nBoardNo, take);
  take(I2C_SetChnClkSource(nBoardNo, static_cast<int>(kI2CBaseBoardBusMask)));

  // The input ports as found, one per channel the board has; a channel whose
  // port cannot be read keeps its outputs untouched.
  using namespace i2c_generic::PCA9535;
  const std::uint32_t bus = kI2CBaseBoardBusMask;
  // A board number outside the table gives 0 channels, so the trimming loops below do nothing.
  const std::uint32_t channels =
      nBoardNo >= 0 && nBoardNo < kBoardPropCount ? g_boardProps[nBoardNo].FeatureInfo.Board.MaxChannelCountAI : 0;
  std::vector<DaccSavedPort> saved;
  // The first pass clears the trim switch outputs of the channels it could read before any
  // trimming starts: a port of 0x3A05 is written as 0x0A05.
  for (std::uint32_t i = 0; i < channels; ++i) {
    const int channel = static_cast<int>(i);
    std::uint16_t port = 0;
    const int read = GetPCA9535InputPort(nBoardNo, channel, bus, &port);
    merge(read);
    // A positive code leaves the channel out of saved, which keeps it out of both later loops as
    // well.
    if (read > 0) continue;
    saved.push_back({channel, port});
    merge(SetPCA9535OutputPort(nBoardNo, channel, bus, port & ~kDaccTrimSwitch));
  }
  // The potentiometer write names no channel, so the switch outputs are set for one channel at a
  // time: set them, write the trim value, clear them, then move on.
  for (const DaccSavedPort& s : saved) {
    merge(SetPCA9535OutputPort(nBoardNo, s.channel, bus, s.value | kDaccTrimSwitch));
    std::string text;
    // Board 3, channel 2 reads its trim from "BoardId03/BaseEEPROM/BaseCal/AI2/CMR".
    merge(InternalGetParamXML_str(fmt::format("BoardId{:02d}/BaseEEPROM/BaseCal/AI{:01d}/CMR", nBoardNo, s.channel),
                                  "ID0", text));
    const int value = daccTrimValue(text, nBoardNo, s.channel);
    merge(I2C_SetAD5245(nBoardNo, kDaccTrimPoti, static_cast<std::uint8_t>(value)));
    merge(SetPCA9535OutputPort(nBoardNo, s.channel, bus, s.value & ~kDaccTrimSwitch));
  }
  // Restoring waits until the trimming is done, because a saved value may itself have outputs 12
  // and 13 set and would switch that channel in while another is being trimmed.
  for (const DaccSavedPort& s : saved) merge(SetPCA9535OutputPort(nBoardNo, s.channel, bus, s.value));

  family_init::setUpCounterDacs(nBoardNo, merge);
  return result;
}
