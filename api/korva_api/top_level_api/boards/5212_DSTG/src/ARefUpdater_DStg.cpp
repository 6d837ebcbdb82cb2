// The 5212 dSTG's analog reference.
#include "ARefUpdater_DStg.h"

#include "BoardProp.h"

namespace param_update_a_ref {
namespace {
// Answers whether the level code stands alone: true exactly while channel 0's input type in
// g_boardProps is 31, read at each call.
constexpr std::uint32_t kInputExcCurrent = 31;  // "EXCCUR"
}  // namespace

const char* KorvaDStg::traceName() const { return "param_update_a_ref::KorvaDStg::updateHardware"; }

bool KorvaDStg::levelCodeAlone(int board) const {
  return g_boardProps[board].AiChnProp[0].InputType == kInputExcCurrent;
}

}  // namespace param_update_a_ref
