// Everything the 43XX_POWER family provides, under the names its board
// descriptions use: the bring-up of the POWER and SUB boards, the AI
// channel updaters, the two trims, the TEDS accesses of both kinds and the
// calibration access.
#include "ARefUpdater_43xxPower.h"
#include "BoardInit43xxPower.h"
#include "CalAccess_43xxPower.h"
#include "ChannelUpdateAI_43xx_Power.h"
#include "ChannelUpdateAI_43xx_Power_V2.h"
#include "ChannelUpdateAI_43xx_Sub.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_43xxpower.h"
#include "TrimCommands.h"

namespace {

// Fills the factories and the trim table during static initialization: each macro or const bool
// runs its registration call before main, and nothing here touches hardware. The quoted texts are
// lookup keys, so renaming one breaks every board description that uses it. Updaters and accesses
// are registered as types to be built on request, while the trims are plain functions of board and
// channel.
KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_Power", &initKorva_43xx_Power);
KORVA_REGISTER_INIT_FUNCTION("init_Korva3_43xx_Power_V2", &init_Korva3_43xx_Power_V2);
KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_Sub", &initKorva_43xx_Sub);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_POWER", paramupdateai::ChannelUpdateAI_43xx_Power);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_AVALON_DEV", paramupdateai::ChannelUpdateAI_Avalon_Dev);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_POWER_V2", paramupdateai::ChannelUpdateAI_43xx_Power_V2);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_SUB", paramupdateai::ChannelUpdateAI_43xx_Sub);
KORVA_REGISTER_STRATEGY(calAccess, "Cal_43XX_POWER", cal::CalAccess_43xxPower);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_43XX_POWER", teds::TEDSHWAccess_43xxpower);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_43XX_SUB", teds::TEDSHWAccess_43xx_sub);
// The factory returns the base interface, so callers depend on IfUpdateARef alone.
[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_43xx_POWER", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::Korva43xxPowerFamily>();
    });

// The trim commands build an updater for the one call.
[[maybe_unused]] const bool kResCmrRegistered =
    registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_43xx_POWER", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_43xx_Power updater(board);
      return updater.updateCMR(channel);
    });
[[maybe_unused]] const bool kCTrimmRegistered =
    registerTrimStrategy(TrimKind::CTrimm, "CtrimmUpdate_43xx_POWER_Hf_Tune", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_43xx_Power updater(board);
      return updater.updateCTrimm(channel);
    });
// Same kind as the first CMR trim, told apart by name only. The name has to match the board's trim
// circuit, because the V2 class handles the CMR bits differently.
[[maybe_unused]] const bool kResCmrV2Registered =
    registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_43xx_POWER_V2", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_43xx_Power_V2 updater(board);
      return updater.updateCMR(channel);
    });
// Loads a tune code through the V2 class, where the first version sets nibbles of the expander's
// output word.
[[maybe_unused]] const bool kCTrimmV2Registered =
    registerTrimStrategy(TrimKind::CTrimm, "CtrimmUpdate_43xx_POWER_V2_Hf_Tune", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_43xx_Power_V2 updater(board);
      return updater.updateCTrimm(channel);
    });

}  // namespace
