// Everything the 52XX_LV_ACC family provides, under the names its board
// descriptions use: the bring-up, the AI channel updater with the divider
// trims, the calibration access, the discrete channels, the counter
// inputs and the TEDS access.
#include <memory>

#include "BoardInit52xxLvAcc.h"
#include "CalAccess_52xx_LV_ACC.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "CounterTables52xxLvAcc.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_52xx_LV_ACC.h"
#include "TrimCommands.h"
#include "UpdateDI52xxLvAcc.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("init_Korva3_52xx_LV_ACC", &init_Korva3_52xx_LV_ACC);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_52xx_LV_ACC", paramupdateai::ChannelUpdateAI_52XX_LV_ACC);
KORVA_REGISTER_STRATEGY(calAccess, "Cal_52XX_LV_ACC", cal::CalAccess_52xx_LV_ACC);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_52XX_LV_ACC", teds::TEDSHWAccess_52xx_LV_ACC);
KORVA_REGISTER_STRATEGY(channelUpdateCnt, "CntUpdate_52XX_LV_ACC", param_update_cnt::ChannelUpdateCnt_52XX_LV_ACC);

// The C-trim command builds an updater of its own for the one call.
[[maybe_unused]] const bool kCTrimmRegistered = registerTrimStrategy(
    TrimKind::CTrimm, "CtrimmUpdate_52XX_LV_ACC",
    [](int board, int channel) { return paramupdateai::ChannelUpdateAI_52XX_LV_ACC(board).updateCTrimm(channel); });

[[maybe_unused]] const bool kDiRegistered =
    paramupdatedi::registerUpdateDI("DiUpdate_52xx_LV_ACC", []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> {
      return std::make_shared<paramupdatedi::UpdateDI_52xx_LV_ACC>();
    });

}  // namespace
