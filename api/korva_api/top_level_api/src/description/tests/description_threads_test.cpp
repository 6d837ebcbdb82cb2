// Boards described at once, as the start's worker pool prepares them: the
// merges of four boards run one after the other under the merge mutex,
// while their property documents are generated at the same time over the
// shared listing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BoardDocuments.h"
#include "BoardPropertyXML.h"
#include "ListingMerge.h"
#include "description_fixture.h"
#include "korva_core/DriverState.h"

namespace korva_test {
namespace {

constexpr int kDescribedBoards = 4;
constexpr int kRounds = 10;

// One key per connector model 1..4, all of one board entry whose connector
// subtypes name the board.
std::string threadsListing() {
  std::string keys = "<Key2Name>";
  std::string subTypes;
  for (int con = 1; con <= kDescribedBoards; ++con) {
    keys += "<KEY BaseModel='02000005' ConModel='0000000" + std::to_string(con) +
            "' FeatureSet='00000000' BaseVersion='00000'><FamilyName>KORVA</FamilyName><Type>AI8</Type></KEY>";
    subTypes += "<SubType ConVersion='0000" + std::to_string(con) + "' FeatureSet='00000000'><Board>" +
                std::to_string(con) + "</Board></SubType>";
  }
  return keys +
         "</Key2Name><PropertyTemplate><BoardProperty><Properties Version='1'>"
         "<Variable><ChnCnt><CAN>1</CAN></ChnCnt></Variable><Info Board='[XMLMergeResult:/Properties/Board]'/>"
         "</Properties></BoardProperty></PropertyTemplate>"
         "<Listing><Board FamilyName='KORVA' BoardName='AI8' BaseModel='02000005'><General><Board>none</Board>"
         "<Channels><AI BlockCnt='4'/></Channels></General>" +
         subTypes + "</Board></Listing>";
}

class DescriptionThreads : public DescriptionFixture {
 protected:
  void TearDown() override {
    g_simulatedMode = false;
    DescriptionFixture::TearDown();
  }
};

// Merges and describes the four boards, each on a thread of its own and
// `kRounds` times; the connector of a board is `connectorOf(board)`. Each
// board's answer: its "Info/@Board", "+sim" when simulated, "changed" when
// two rounds answered differently.
std::vector<std::string> describeAtOnce(std::uint32_t (*connectorOf)(int)) {
  for (int board = 0; board < kDescribedBoards; ++board) {
    BOARD_TYPE_INFO& t = g_boardProps[board].TypeInfo;
    t.BaseModel = 0x02000005u;
    t.BaseVersion = 0x10;
    t.ConModel = t.ConVersion = connectorOf(board);
    t.FeatureSet = 0;
  }
  std::vector<std::string> answers(kDescribedBoards);
  std::vector<std::thread> workers;
  for (int board = 0; board < kDescribedBoards; ++board) {
    workers.emplace_back([board, &answers] {
      BoardDocuments& object = *getBoardMgr().partAt<BoardDocuments>(board);
      for (int round = 0; round < kRounds; ++round) {
        object.setMergedListingXML(nullptr);
        object.setMergedListingXML(ProcessBoardListing_Merge(board));
        const std::shared_ptr<pugi::xml_document> document = GenerateBoardPropertyXML(board, kNewestPropertyTemplate);
        const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
        std::string answer = root.child("Info").attribute("Board").value();
        answer += root.child("SimulationInfo").child("SimType") ? "+sim" : "";
        answers[board] = round == 0 || answers[board] == answer ? answer : "changed";
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return answers;
}

TEST_F(DescriptionThreads, FourBoardsMergeAndGenerateAtOnce) {
  useListing(threadsListing());
  g_simulatedMode = true;
  const std::vector<std::string> answers =
      describeAtOnce([](int board) { return static_cast<std::uint32_t>(board + 1); });
  for (int board = 0; board < kDescribedBoards; ++board)
    EXPECT_EQ(answers[board], std::to_string(board + 1) + "+sim") << "board " << board;
}

// Identical boards share one merge result, which their property documents
// read at the same time, and one kept resolution of their template, which
// they copy out at the same time.
TEST_F(DescriptionThreads, IdenticalBoardsDescribeFromTheirSharedMergeAtOnce) {
  useListing(threadsListing());
  forgetResolvedPropertyDocuments();
  g_simulatedMode = true;
  const std::vector<std::string> answers = describeAtOnce([](int) { return 2u; });
  for (int board = 0; board < kDescribedBoards; ++board) {
    EXPECT_EQ(answers[board], "2+sim") << "board " << board;
    EXPECT_EQ(getBoardMgr().partAt<BoardDocuments>(board)->getMergedListingXMLShared(),
              getBoardMgr().partAt<BoardDocuments>(0)->getMergedListingXMLShared())
        << "board " << board;
  }
  EXPECT_GE(resolvedPropertyDocumentsKept(), 1u);
  forgetResolvedPropertyDocuments();
}

}  // namespace
}  // namespace korva_test
