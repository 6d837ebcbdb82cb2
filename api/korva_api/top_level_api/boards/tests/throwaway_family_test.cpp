// A family that lives in this file alone: its registrations are found by
// name through the registries, with no shared file naming it; and every
// family's init registrations name a row of the init-function table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ChannelUpdateAI_41xx_xxx.h"
#include "InitFunctionRegistrar.h"
#include "InitFunctionTable.h"
#include "KorvaBackends.h"
#include "StrategyRegistrar.h"

namespace {

class ThrowawayUpdater final : public paramupdateai::ChannelUpdateAI_41xx_xxx {
 public:
  using ChannelUpdateAI_41xx_xxx::ChannelUpdateAI_41xx_xxx;
};

constexpr int kThrowawayInitAnswer = 4242;
int initThrowaway(int) { return kThrowawayInitAnswer; }

KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_Throwaway", ThrowawayUpdater);
KORVA_REGISTER_INIT_FUNCTION("initKorva_HV", &initThrowaway);

TEST(ThrowawayFamily, ItsUpdaterIsFoundByNameAndSurvivesAReset) {
  for (bool reset : {false, true}) {
    if (reset) resetBackendFactories();
    auto made = backendFactories().channelUpdateAI.create(3, true, "aiupdate_throwaway");
    EXPECT_NE(dynamic_cast<ThrowawayUpdater*>(made.get()), nullptr) << "after a reset: " << reset;
  }
}

TEST(ThrowawayFamily, ItsInitFunctionIsFoundByNameAndComesBackAfterAStandIn) {
  // The throwaway borrows a row no family of the library registers; once one
  // does, the two would replace each other and this test must take another.
  const auto registrations = board_init::staticInitRegistrations();
  ASSERT_EQ(std::count_if(
                registrations.begin(), registrations.end(),
                [](const board_init::StaticInitRegistration& r) { return std::string_view(r.name) == "initKorva_HV"; }),
            1);
  board_init::InitFunction init = board_init::getInitFunc("initKorva_HV");
  ASSERT_TRUE(init);
  EXPECT_EQ(init(0), kThrowawayInitAnswer);
  ASSERT_TRUE(board_init::registerInitFunction("initKorva_HV", nullptr));
  EXPECT_EQ(init(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  board_init::restoreStaticInitFunctions();
  EXPECT_EQ(init(0), kThrowawayInitAnswer);
}

TEST(BoardFamilies, EveryInitRegistrationNamesATableRow) {
  const auto names = board_init::initFunctionNames();
  ASSERT_FALSE(board_init::staticInitRegistrations().empty());
  for (const board_init::StaticInitRegistration& registration : board_init::staticInitRegistrations()) {
    const bool inTable = std::any_of(names.begin(), names.end(),
                                     [&](const char* name) { return std::string_view(name) == registration.name; });
    EXPECT_TRUE(inTable) << registration.name;
  }
}

}  // namespace
