// The start prepares its boards on the worker pool: four simulated 4130 LV
// boards, described by the built listings, are identified, merged,
// described and modelled on the pool's workers at once. Every board ends
// with its described channels, and a second start gives the same counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BoardProp.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "KorvaConfig.h"
#include "api_configuration.h"
#include "korva_main/KorvaMain.h"
#include "korva_test/plat_root.h"
#include "simulated_4130_lv.h"
#include "uni/thread_pool.h"
#include "vmpxi_api.h"

namespace {

constexpr int kPooledBoards = 4;

class PooledStart : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(korva_test::simulated4130LvConfiguration(kPooledBoards)));
  }
  void TearDown() override {
    korva_test::setThreadSetting("enabled", "false");
    korva_test::PlatRootFixture::TearDown();
  }
  // The listings the build placed beside the library.
  static void useBuiltListings() { DocumentCache::CreateInstance(KORVA_LISTING_FOLDER); }
};

TEST_F(PooledStart, EveryBoardIsDescribedOnThePool) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    useBuiltListings();
    // The workers run only when the pool was asked for before the start;
    // the stop forgets the settings.
    ASSERT_EQ(korva_test::setThreadSetting("enabled", "true"), 0);
    ASSERT_EQ(korva_test::setThreadSetting("poolsize", "4"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -kPooledBoards);
    ASSERT_TRUE(KorvaConfig::getInstance().isTrue("thread/enabled"));
    ASSERT_TRUE(KorvaMain::getInstance().workerPool().isRunning()) << "the boards were prepared on the pool";
    for (int i = 0; i < kPooledBoards; ++i) {
      EXPECT_EQ(g_boardProps[i].FeatureInfo.Declared.AI, 8u) << "board " << i;
      EXPECT_EQ(g_boardProps[i].TypeInfo.BaseEEPromResult, 0) << "board " << i << " is named";
    }
    EXPECT_EQ(VeMaDriverDeInit(), 0);
  }
}

}  // namespace
