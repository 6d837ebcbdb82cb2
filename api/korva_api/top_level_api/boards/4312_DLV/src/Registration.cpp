// Everything the 4312_DLV family provides, under the names its board
// descriptions use: the bring-up step, the AI channel updaters of the 16-
// and 32-channel boards, the analog reference, the identification LED, the
// CAN termination, the counter inputs and the discrete inputs.
#include <memory>

#include "ARefUpdate4312Family.h"
#include "BoardInit4312dLV.h"
#include "ChannelUpdateAI_4312_dV.h"
#include "IdLed4312Family.h"
#include "InitFunctionRegistrar.h"
#include "ParamUpdateCnt4312dLV.h"
#include "StrategyRegistrar.h"
#include "UpdateCan4312dV.h"
#include "UpdateDI4312dV.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_4312_Family", &initKorva_4312_Family);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_4312_DLV", paramupdateai::ChannelUpdateAI_4312_dV_16chn);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_4312_DLV_32", paramupdateai::ChannelUpdateAI_4312_dV_32chn);
KORVA_REGISTER_STRATEGY(channelUpdateCnt, "CntUpdate_4312_DLV", param_update_cnt::ChannelUpdateCnt4312dLV);
[[maybe_unused]] const bool kIdLedRegistered =
    idled_board::registerIDLEDUpdate("IdLed_4312_DLV", [](int) -> std::shared_ptr<idled_board::IfIDLEDUpdate> {
      return std::make_shared<idled_board::IDLEDUpdate_4312_Family>();
    });

[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_4312_DLV", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::Korva4312Family>();
    });

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_4312_DLV",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_4312_dV>(); });

// The termination updater of the archetype KBT_4312_DLV (2).
[[maybe_unused]] const bool kCanRegistered =
    param_update_can::registerUpdateCan(2, []() -> std::shared_ptr<param_update_can::IfUpdateCan> {
      return std::make_shared<param_update_can::Korva4312dV>();
    });

}  // namespace
