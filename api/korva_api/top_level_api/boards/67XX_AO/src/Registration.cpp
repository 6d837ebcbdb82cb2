// Everything the 67XX_AO family provides, under the names its board
// descriptions use: the bring-up, the calibration access of both output
// paths and the channel updater, which serves the
// AI channel, AO pattern and AO constant-value slots with an instance each,
// the stream-data enable and the discrete channels.
#include <memory>

#include "CalAccess_67xxAO.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "DiscretKorvaAO.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva67xxAo.h"
#include "ParamUpdateDi.h"
#include "StrategyRegistrar.h"
#include "UpdateDI67xxAo.h"
#include "UpdateStreamDataEn67xxAo.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_67xx_AO", &initKorva_67xx_AO);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(updateAOPattern, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(updateAoConstValue, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(calAccess, "Cal_67XX_AO", cal::CalAccess_67xxAO);
KORVA_REGISTER_STRATEGY(updateStreamDataEn, "StreamDataEn_67xx_AO", paramupdateai::UpdateStreamDataEn_67xx_AO_Reg);

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_67xx_AO",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_67xx_ao>(); });

// Archetype 16, KBT_67XX_AO.
[[maybe_unused]] const bool kDiscretRegistered =
    discret::registerDiscretAccess(16, [](int board) -> std::shared_ptr<discret::IfDiscretAccess> {
      return std::make_shared<discret::DiscretKorvaAO>(board);
    });

}  // namespace
