// The discrete output access: the common implementation over the two FPGA
// output registers, and the factory by archetype.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateDi.h"
#include "TraceResultLog.h"
#include "korva_core/DriverState.h"
#include "signatures/UpdaterSignatures.h"

namespace discret {
namespace {

constexpr int kDiscretBar = 1;
constexpr int kDiscretLowOutputs = 0x40AC;   // outputs 0..31
constexpr int kDiscretHighOutputs = 0x40B0;  // outputs 32..63; bit 0 reads back inverted
// A channel number outside the real range that addresses all declared outputs at once.
constexpr int kDiscretAllOutputs = 100000;
constexpr int kDiscretOutputCount = 64;
constexpr std::int32_t kArchetype67xxAo = 16;
constexpr std::int32_t kArchetypeQuelta = 18;

// Stands for the output mapping of a family (16 KBT_67XX_AO, 18
// KBT_QUELTA) whose code has registered no access of its own: every
// operation answers 100011 and writes nothing.
class DiscretFamilyPending final : public IfDiscretAccess {
 public:
  int set(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int clear(int, bool) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int setGroup(int, std::uint32_t) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

// The same two direction codes make a line an output when UpdateDI_Cyclone3 writes the direction
// registers.
bool discretIsOutput(std::uint32_t direction) { return direction == 2 || direction == 3; }

// Families register from initialisers that run before main, in no fixed order across source files.
// A static inside the function is built on first use, so the list exists when the first of them
// arrives.
std::vector<std::pair<std::int32_t, DiscretAccessMaker>>& familyAccesses() {
  static std::vector<std::pair<std::int32_t, DiscretAccessMaker>> accesses;
  return accesses;
}

}  // namespace

// Reads both registers, changes the bits of the chosen channels and writes both back, so that the
// other outputs keep their state. Switching channel 37 on, for example, sets bit 5 (37 % 32) of
// the high word.
template <class Scope>
int DiscretCommon::switchOutputs(Scope& trace, int channel, bool on, bool force) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(m_board_id)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  std::uint32_t low = 0, high = 0;
  // Unknown register contents would switch every other output: no write.
  if (!RtReadRegisterChecked(m_board_id, kDiscretBar, kDiscretLowOutputs, low) ||
      !RtReadRegisterChecked(m_board_id, kDiscretBar, kDiscretHighOutputs, high))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Undoes the inverted read-back before the word is changed and written. With output 32 on, bit 0
  // reads 0 and the flip makes it 1 again; written back as read, it would switch that output off.
  high ^= 1u;

  int result = 0;
  const std::uint32_t count = record->FeatureInfo.Declared.Discret;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (channel != kDiscretAllOutputs && static_cast<std::uint32_t>(channel) != i) continue;
    // Keeps i within the two words and the channel records if the declared count is larger than
    // 64.
    if (i >= kDiscretOutputCount) break;
    // Simulated mode and force both pass over the direction check.
    if (g_simulatedMode.load() || force || discretIsOutput(record->DiChnProp[i].Direction)) {
      std::uint32_t& word = i < 32 ? low : high;
      const std::uint32_t bit = 1u << (i % 32);
      word = on ? word | bit : word & ~bit;
    } else if (channel != kDiscretAllOutputs) {
      // An input asked for by its number is an error, while a request for all outputs just skips
      // the inputs. The error does not end the call: the registers are still written, with this
      // bit unchanged.
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERROR_DI_DIRECTION_NOT_VALID));
    }
  }
  // The high word is written even when the low one fails, and both failures go into the merged
  // result.
  if (!RtWriteRegister(m_board_id, kDiscretBar, kDiscretLowOutputs, low))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  if (!RtWriteRegister(m_board_id, kDiscretBar, kDiscretHighOutputs, high))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

int DiscretCommon::set(int channel) {
  korva_trace::DiscretChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretCommon::set",
                                         m_board_id, channel);
  return switchOutputs(trace, channel, true, false);
}

// With force set, the bit is cleared even when the channel's direction is not output; set() always
// asks for the check.
int DiscretCommon::clear(int channel, bool force) {
  korva_trace::DiscretChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretCommon::clear",
                                         m_board_id, channel);
  return switchOutputs(trace, channel, false, force);
}

int DiscretCommon::setGroup(int group, std::uint32_t pattern) {
  korva_trace::DiscretGroupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "discret::DiscretCommon::setGroup",
                                       m_board_id, group, static_cast<int>(pattern));
  if (group != 0 && group != 1) return korva_trace::logResult(trace, ERR_DI_CHANNEL_NOT_VALID);
  // The pattern replaces all 32 outputs of the group without a read or a direction check. Group 1
  // with pattern 0x5 switches outputs 32 and 34 on and the rest of 32..63 off; bit 0 needs no
  // flip, as only reading inverts it.
  if (!RtWriteRegister(m_board_id, kDiscretBar, group == 0 ? kDiscretLowOutputs : kDiscretHighOutputs, pattern))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

bool registerDiscretAccess(int archetype, DiscretAccessMaker maker) {
  familyAccesses().emplace_back(archetype, maker);
  return true;
}

// Registered families are asked first, and the first entry for an archetype wins. Archetypes 16
// and 18 therefore reach DiscretFamilyPending only while no maker is entered for them, and never
// fall through to the common registers.
std::shared_ptr<IfDiscretAccess> createDiscretAccess(int board) {
  const std::int32_t archetype = getBoardMgr().part<BoardIdentity>(board)->getArchetype();
  for (const auto& [registered, maker] : familyAccesses())
    if (registered == archetype) return maker(board);
  if (archetype == kArchetype67xxAo || archetype == kArchetypeQuelta) return std::make_shared<DiscretFamilyPending>();
  return std::make_shared<DiscretCommon>(board);
}

}  // namespace discret

namespace paramupdatedi {
// Stores the function, not an object, so the archetype is looked up when an access is created.
void registerDiscretAccess() { backendFactories().discretAccess = &discret::createDiscretAccess; }
}  // namespace paramupdatedi
