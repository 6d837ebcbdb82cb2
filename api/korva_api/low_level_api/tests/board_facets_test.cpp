// The board's facets: made on first use and kept, one per board, and what a
// board's clear resets or keeps in each.
#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>

#include "BackgroundMeasurementState.h"
#include "BoardFacetSlots.h"
#include "CalFacet.h"
#include "E2PromFacet.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "TedsFacet.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// A facet that counts how often it is made and cleared. It takes a slot of
// the list, which is free in a holder of its own.
struct ProbeFacet : BoardFacet {
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::Teds;
  static inline int made = 0;
  ProbeFacet() { ++made; }
  void onBoardClear() override { ++clears; }
  int clears = 0;
};

class BoardFacetHolderTest : public testing::Test {
 protected:
  void SetUp() override { ProbeFacet::made = 0; }
};

TEST_F(BoardFacetHolderTest, AFacetIsMadeOnFirstUseAndKeptAfterwards) {
  BoardFacetHolder holder;
  EXPECT_FALSE(holder.has<ProbeFacet>());
  EXPECT_EQ(ProbeFacet::made, 0);
  ProbeFacet& first = holder.get<ProbeFacet>();
  EXPECT_TRUE(holder.has<ProbeFacet>());
  EXPECT_EQ(&holder.get<ProbeFacet>(), &first);
  holder.clearAll();
  EXPECT_EQ(&holder.get<ProbeFacet>(), &first) << "a clear keeps the facet object";
  EXPECT_EQ(first.clears, 1);
  EXPECT_EQ(ProbeFacet::made, 1);
}

TEST_F(BoardFacetHolderTest, AFacetMadeAfterAClearStartsCleared) {
  BoardFacetHolder holder;
  holder.clearAll();
  EXPECT_FALSE(holder.has<ProbeFacet>()) << "a clear makes no facet";
  EXPECT_EQ(holder.get<ProbeFacet>().clears, 1);
  EXPECT_EQ(BoardFacetHolder().get<ProbeFacet>().clears, 0) << "never cleared";
}

class BoardFacetsTest : public BoardFixture {};

TEST_F(BoardFacetsTest, EachBoardHasFacetsOfItsOwn) {
  KorvaBoard& a = board(0);
  KorvaBoard& b = board(1);
  EXPECT_NE(&a.facet<E2PromFacet>(), &b.facet<E2PromFacet>());
  EXPECT_NE(&a.facet<CalFacet>(), &b.facet<CalFacet>());
  EXPECT_NE(&a.facet<TedsFacet>(), &b.facet<TedsFacet>());
  EXPECT_NE(&a.facet<HwTestFacet>(), &b.facet<HwTestFacet>());
  EXPECT_NE(&a.getBackgroundMeasurementState(), &b.getBackgroundMeasurementState());
  a.setTEDSChainSelector(2, "chain A");
  EXPECT_EQ(b.getTEDSChainSelector(2), "");
  const KorvaBoard& constA = a;
  EXPECT_EQ(&constA.facet<TedsFacet>(), &a.facet<TedsFacet>()) << "the same facet through a const board";
}

std::int32_t noScans(std::uint64_t, void*) { return 0; }

// A manager nothing is read from or written to: only its identity counts.
class IdleE2PromManager : public IfE2PromMgr {
 public:
  bool init(std::uint32_t, std::shared_ptr<IfE2PromAccess>) override { return false; }
  bool readE2Prom() override { return false; }
  bool writeE2PromFile(std::size_t) override { return false; }
  bool unzipRawStreams() override { return false; }
  bool zipToRawStreams() override { return false; }
  bool zipToRawStreams(std::size_t) override { return false; }
  std::size_t getXmlStreamCount() override { return 0; }
  std::string getXmlStream(std::size_t) override { return {}; }
  bool setXmlStream(std::size_t, const std::string&) override { return false; }
  std::string getSerialNumber() override { return {}; }
  std::uint8_t getVersion() override { return 2; }
  void setVersion(std::uint8_t) override {}
  void eraseRawStream(std::size_t) override {}
  void eraseXmlStream(std::size_t) override {}
  std::uint32_t getRetryCount() override { return 0; }
  bool writeE2Prom() override { return false; }
  void setSerialNumber(const std::string&) override {}
  bool imageFits() override { return false; }
};

// For every facet: state set through the board, then what a clear leaves.
TEST_F(BoardFacetsTest, AClearResetsOrKeepsEachFacetsState) {
  auto document = [](const char* root) {
    auto d = std::make_shared<pugi::xml_document>();
    d->append_child(root).append_child("BaseCal");
    return d;
  };
  std::shared_ptr<IfE2PromMgr> manager;
  const struct {
    const char* facet;
    std::function<void(KorvaBoard&)> fill;
    std::function<void(KorvaBoard&)> afterClear;
  } cases[] = {
      {"EEPROM documents and data processors are reset",
       [&](KorvaBoard& b) {
         b.setBaseE2PromXML(document("Base"), E2PromSourceE2Prom);
         b.setSelfCalE2PromXML(document("SelfCal"), E2PromSourceDefault);
         b.setConE2PromXML(document("Con"), E2PromSourceSimulation);
         b.facet<E2PromFacet>().dataProcessors().push_back({7, "Sensor", nullptr});
       },
       [](KorvaBoard& b) {
         EXPECT_EQ(b.getBaseE2PromXML(), nullptr);
         EXPECT_EQ(b.getSelfCalE2PromXML(), nullptr);
         EXPECT_EQ(b.getConE2PromXML(), nullptr);
         EXPECT_EQ(b.getBaseE2PromXMLSource(), E2PromSourceUnknown);
         EXPECT_EQ(b.getConE2PromXMLSource(), E2PromSourceUnknown);
         EXPECT_TRUE(b.facet<E2PromFacet>().dataProcessors().empty());
       }},
      {"the EEPROM manager and the access error counts are kept",
       [&](KorvaBoard& b) {
         manager = std::make_shared<IdleE2PromManager>();
         b.facet<E2PromFacet>().setManager(manager);
         b.facet<E2PromFacet>().accessErrors().addReadErrors(3);
         b.facet<E2PromFacet>().accessErrors().addWriteErrors(4);
       },
       [&](KorvaBoard& b) {
         EXPECT_EQ(b.getE2PromMgr(), manager);
         EXPECT_EQ(b.facet<E2PromFacet>().accessErrors().readErrors(), 3u);
         EXPECT_EQ(b.facet<E2PromFacet>().accessErrors().writeErrors(), 4u);
       }},
      {"the calibration nodes are emptied",
       [&](KorvaBoard& b) {
         b.setBaseE2PromXML(document("Base"), E2PromSourceE2Prom);
         b.facet<CalFacet>().setBaseCalNode(b.getBaseE2PromXML()->first_child().first_child());
         b.facet<CalFacet>().setSelfCalNode(b.getBaseE2PromXML()->first_child());
         ASSERT_TRUE(b.getBaseCalNode());
         ASSERT_TRUE(b.getSelfCalNode());
       },
       [](KorvaBoard& b) {
         EXPECT_FALSE(b.getBaseCalNode());
         EXPECT_FALSE(b.getSelfCalNode());
       }},
      {"the TEDS selectors are dropped and the extension document keeps only its root",
       [](KorvaBoard& b) {
         b.setTEDSChainSelector(3, "chain");
         pugi::xml_document data;
         data.append_child("Data").append_child("Adapter");
         b.setAITEDSExData(1, data.first_child());
         ASSERT_TRUE(b.getAITEDSExNode(1).child("Adapter"));
       },
       [](KorvaBoard& b) {
         EXPECT_EQ(b.getTEDSChainSelector(3), "");
         EXPECT_FALSE(b.getAITEDSExNode(1));
         pugi::xml_node root = b.getAITEDSExXML()->document_element();
         EXPECT_STREQ(root.name(), "AITEDSEx");
         EXPECT_FALSE(root.first_child());
         EXPECT_FALSE(root.next_sibling());
       }},
      {"every test result slot is emptied",
       [](KorvaBoard& b) {
         auto result = std::make_shared<BoardTestResult>();
         setChannelResult(b.getBalanceCheckResults()[1], 0, result);
         b.getHWCheckResults().slots[127] = result;
         b.getHWCheckAIResults().slots[0] = result;
         for (ChannelResultStore* store :
              {&b.getModeCheckResults(), &b.getCompletionVoltageResults(), &b.getLineResistanceResults(),
               &b.getSelfJustageResults(), &b.getThreeWireOffsetResults(), &b.getOffsetCompensationResults()})
           setChannelResult(*store, 31, result);
       },
       [](KorvaBoard& b) {
         EXPECT_EQ(getChannelResult(b.getBalanceCheckResults()[1], 0), nullptr);
         EXPECT_EQ(b.getHWCheckResults().slots[127], nullptr);
         EXPECT_EQ(b.getHWCheckAIResults().slots[0], nullptr);
         for (ChannelResultStore* store :
              {&b.getModeCheckResults(), &b.getCompletionVoltageResults(), &b.getLineResistanceResults(),
               &b.getSelfJustageResults(), &b.getThreeWireOffsetResults(), &b.getOffsetCompensationResults()})
           EXPECT_EQ(getChannelResult(*store, 31), nullptr);
       }},
      {"the background measurement is kept",
       [](KorvaBoard& b) {
         b.getBackgroundMeasurementState().setFreeSamplesCallback(&noScans);
         b.getBackgroundMeasurementState().setOtherBoards({2});
         b.getBackgroundMeasurementState().setLastError(5);
       },
       [](KorvaBoard& b) {
         BackgroundMeasurementState& state = b.getBackgroundMeasurementState();
         EXPECT_EQ(state.freeSamplesCallback(), &noScans);
         EXPECT_EQ(state.otherBoards(), std::vector<std::int32_t>{2});
         EXPECT_EQ(state.lastError(), 5);
         EXPECT_TRUE(state.isRegistered());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facet);
    KorvaBoard b;
    c.fill(b);
    b.clear();
    c.afterClear(b);
  }
}

TEST_F(BoardFacetsTest, AFacetFirstUsedAfterAClearLooksCleared) {
  KorvaBoard b;
  b.clear();
  pugi::xml_node root = b.getAITEDSExXML()->document_element();
  EXPECT_STREQ(root.name(), "AITEDSEx") << "as if the document had been there at the clear";
}

}  // namespace
}  // namespace korva_test
