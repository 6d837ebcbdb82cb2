// The choice of a board's start/stop back end by the name its description
// gives, directly and through the board's back-end holder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "start_stop_board.h"

namespace start_stop_test {
namespace {

// None covers both an empty pointer and a back end of neither known class, so kindOf gives one
// comparable value for every outcome.
enum class Expected { None, Vema2, Bresk };

Expected kindOf(const std::shared_ptr<korva::IfStartStopAcq>& backend) {
  if (!backend) return Expected::None;
  if (std::dynamic_pointer_cast<korva::StartStopAcqVema2>(backend)) return Expected::Vema2;
  if (std::dynamic_pointer_cast<korva::StartStopAcqBresk>(backend)) return Expected::Bresk;
  return Expected::None;
}

using StartStopSelection = StartStopBoard;

// The None cases differ in where the lookup ends: "xyz" is read but matches no entry of kBackends,
// while "vema2" under SyncOut leaves the StartStop key itself missing.
TEST_F(StartStopSelection, TheDescriptionNamesTheBackEndWithoutRegardToCase) {
  const struct {
    const char* baseBoard;  // content of "BoardSetup/BaseBoard"; nullptr: no document
    Expected expected;
  } cases[] = {
      {"<AcqCtrl><StartStop>vema2</StartStop></AcqCtrl>", Expected::Vema2},
      {"<AcqCtrl><StartStop>VEMA2</StartStop></AcqCtrl>", Expected::Vema2},
      {"<AcqCtrl><StartStop>Bresk</StartStop></AcqCtrl>", Expected::Bresk},
      {"<AcqCtrl><StartStop>xyz</StartStop></AcqCtrl>", Expected::None},
      {"<AcqCtrl><SyncOut>vema2</SyncOut></AcqCtrl>", Expected::None},
      {"", Expected::None},
      {nullptr, Expected::None},
  };
  for (const auto& c : cases) {
    std::shared_ptr<pugi::xml_document> document;
    if (c.baseBoard) {
      document = std::make_shared<pugi::xml_document>();
      const std::string text =
          std::string("<Properties><BoardSetup><BaseBoard>") + c.baseBoard + "</BaseBoard></BoardSetup></Properties>";
      ASSERT_TRUE(document->load_string(text.c_str()));
    }
    // Set for the null document too, or the previous case's description would still be read.
    documents().setPropertiesXML(document);
    const char* name = c.baseBoard ? c.baseBoard : "no document";
    EXPECT_EQ(kindOf(korva::createStartStopAcq(0)), c.expected) << name;
    // createAll goes through the factory entries that SetUp registered, not through
    // createStartStopAcq. The holder lives on across cases, so "xyz" after "Bresk" also checks
    // that the earlier back end is dropped.
    backendAccess().getBackends()->createAll(0);
    EXPECT_EQ(kindOf(backendAccess().getStartStopAcq()), c.expected) << name;
  }
  // Indexes below 0 or from kBoardPropCount up return empty before any description is read.
  EXPECT_EQ(korva::createStartStopAcq(129), nullptr);
  EXPECT_EQ(korva::createStartStopAcq(-1), nullptr);
}

}  // namespace
}  // namespace start_stop_test
