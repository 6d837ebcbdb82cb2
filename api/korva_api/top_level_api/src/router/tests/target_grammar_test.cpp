// The target grammar over both keyword trees, with the board, enclosure and
// channel checks, and the resolution of XML-document targets.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "ApiStrCommandsCheck.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "router_test_support.h"

namespace {

using router_test::RouterTest;

// The defaults are what a refused target must leave behind: kind 1, both numbers 0 and empty
// texts. An error row therefore needs only the target and its code, and still checks that nothing
// of the failed parse remains.
struct ParseCase {
  const char* target;
  int result;
  int32_t kind = 1;
  int32_t subNo = 0;
  int32_t boardNo = 0;
  const char* subText = "";
  const char* rest = "";
};

class TargetGrammar : public RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    // Replaces the two boards of the base fixture, so it has to follow the base SetUp. Boards 0 to
    // 3 exist, with AI 0 to 15 and CNT 0 to 1; AI16 and CNT2 are the first channels refused. Other
    // kinds have no channels, which is why CANFD0 and uart0 fail below.
    useBoards({{16, 2}, {16, 2}, {16, 2}, {16, 2}});
  }

  // Parses one target in the chosen tree and compares every output, also for refused targets.
  void expectParses(const ParseCase& c, bool xmlTree) {
    TargetInfo target;
    TargetInfo subTarget;
    // A value no case expects, so a parser that leaves rest untouched, on success or on failure,
    // is noticed.
    std::string rest = "stale";
    const int result = xmlTree ? parseXmlTarget(c.target, &target, &subTarget, &rest)
                               : parseStructTarget(c.target, &target, &subTarget, &rest);
    EXPECT_EQ(result, c.result) << c.target;
    EXPECT_EQ(subTarget.kind, c.kind) << c.target;
    EXPECT_EQ(subTarget.nNo, c.subNo) << c.target;
    EXPECT_EQ(target.kind, 0) << c.target;
    EXPECT_EQ(target.nNo, c.boardNo) << c.target;
    EXPECT_EQ(subTarget.text, c.subText) << c.target;
    EXPECT_EQ(rest, c.rest) << c.target;
  }
};

TEST_F(TargetGrammar, StringCommandTargets) {
  using namespace TargetKind;
  // The number is split from the keyword where the row takes one: "AI12" gives text "AI" and
  // number 12, and "AI007" gives 7. Without digits "AI" is a kind of its own, AIWhole. "AUX1"
  // keeps its digit in the text and reports number 0. Where rest is filled, it holds the path
  // behind the matched keyword, such as "Edge" for "CounterSignalSources3/Edge".
  const ParseCase cases[] = {
      {"", ERR_PARAM_INVALID},
      {"boardid", ERR_TARGET_UNKNOWN},
      {"BoardId5", ERR_BOARD_NO_NOT_VALID},
      {"BoardId3/AI12", 0, AI, 12, 3, "AI"},
      {"BoardIdAll/AIAll", 0, AI, kAllChannels, kAllBoards, "AIAll"},
      {"BOARDID0/AIALL", 0, AI, kAllChannels, 0, "AIALL"},
      {"boardid0/aigrp", 0, AI, kChannelGroup, 0, "aigrp"},
      {"BoardId0/AI", 0, AIWhole, 0, 0, "AI"},
      {"BoardId0/AI007", 0, AI, 7, 0, "AI"},
      {"BoardId0/AI16", ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId1/CNT2", ERR_CNT_CHANNEL_NOT_VALID},
      {"BoardId0/CANFD0", ERR_CANFD_CHANNEL_NOT_VALID},
      {"BoardId0/uart0", ERR_UART_CHANNEL_NOT_VALID},
      {"BoardId0/cntgrp", 0, CNT, kChannelGroup, 0, "cntgrp"},
      {"BoardId0/channelall", 0, ChannelAll, kAllChannels, 0, "channelall"},
      {"BoardId0", 0, BoardInfo, 0, 0, ""},
      {"BoardId2/BoardInfo", 0, BoardInfo, 0, 2, "BoardInfo"},
      {"BoardId0/AUX1", 0, Aux, 0, 0, "AUX1"},
      {"BoardId0/Star2", 0, Star, 2, 0, "Star"},
      {"BoardId0/AcqProp/Timing", 0, AcqTiming, 0, 0, "AcqProp/Timing"},
      {"BoardId0/AcqProp/SyncSettings/SyncIn/SyncOut2", 0, SyncOut, 0, 0, "AcqProp/SyncSettings/SyncIn/SyncOut2",
       "SyncSettings/SyncIn/SyncOut2"},
      {"BoardId0/CounterSignalSources3/Edge", 0, CounterSignalSources, -1, 0, "CounterSignalSources3/Edge", "Edge"},
      {"BoardId0/DeviceEEPROM", ERR_TARGET_UNKNOWN},
      {"BoardId0/DeviceEEPROM1", 0, DeviceEEPROM, 1, 0, "DeviceEEPROM"},
      {"EnclosureId0", 0, Enclosure, 0, 0, ""},
      {"EnclosureId0/Options", 0, EnclosureOptions, 0, 0, "Options"},
      {"EnclosureId1", ERR_ENCLOSURE_NO_NOT_VALID},
      {"System", 0, System, 0, 0, ""},
      {"system/Log", 0, SystemFolder, 0, 0, "Log"},
      {"Driver", ERR_TARGET_UNKNOWN},
      {"Driver/API", 0, DriverApi, 0, 0, "API"},
      {"Driver/API/config/log/level", 0, DriverApiConfig, 0, 0, "API/config/log/level", "config/log/level"},
      {"Driver/api/KorvaSystemSim/SimBehaviour", 0, DriverSystemSim, 0, 0, "api/KorvaSystemSim/SimBehaviour"},
      {"FirmwareListing", 0, FirmwareListing, 0, 0, ""},
      {"BoardListing/Key2Name", 0, ListingKey2Name, 0, 0, "Key2Name"},
      {"/BoardId0/AI0", ERR_TARGET_UNKNOWN},
      {"BoardId0/AI0/", ERR_TARGET_UNKNOWN},
      {"BoardId0//AI1", ERR_TARGET_UNKNOWN},
      {"BoardIdAll3/AI0", ERR_TARGET_UNKNOWN},
      {"BoardId0/Nothing", ERR_TARGET_UNKNOWN},
      // Digit runs beyond a 32-bit int name no board and no channel.
      {"BoardId4294967296/AI0", ERR_TARGET_UNKNOWN},
      {"BoardId0/AI4294967296", ERR_TARGET_UNKNOWN},
      // A single channel under all boards is tested per board when the
      // channel lists are built, not against a board record here.
      {"BoardIdAll/AI3", 0, AI, 3, kAllBoards, "AI"},
      {"BoardIdAll/AI99", 0, AI, 99, kAllBoards, "AI"},
  };
  for (const ParseCase& c : cases) expectParses(c, false);
}

// The channel checks compare with the counts the board property document
// describes, not with the larger maxima of the base EEPROM.
TEST_F(TargetGrammar, ChannelChecksUseTheDescribedCounts) {
  // The member pointer selects the count a row is about, so one loop can test all kinds. Each kind
  // has its own error code, which also shows that "CANFD" is not taken for "CAN".
  struct CountCase {
    const char* keyword;
    uint32_t BOARD_DECLARED_COUNTS::*described;
    int refused;
  };
  const CountCase cases[] = {
      {"AI", &BOARD_DECLARED_COUNTS::AI, ERR_AI_CHANNEL_NOT_VALID},
      {"CNT", &BOARD_DECLARED_COUNTS::CNT, ERR_CNT_CHANNEL_NOT_VALID},
      {"Discret", &BOARD_DECLARED_COUNTS::Discret, ERR_DI_CHANNEL_NOT_VALID},
      {"BoardCNT", &BOARD_DECLARED_COUNTS::BoardCNT, ERR_BOARDCNT_CHANNEL_NOT_VALID},
      {"CAN", &BOARD_DECLARED_COUNTS::CAN, ERR_CAN_CHANNEL_NOT_VALID},
      {"CANFD", &BOARD_DECLARED_COUNTS::CANFD, ERR_CANFD_CHANNEL_NOT_VALID},
      {"ARef", &BOARD_DECLARED_COUNTS::ARef, ERR_AREF_CHANNEL_NOT_VALID},
      {"UART", &BOARD_DECLARED_COUNTS::UART, ERR_UART_CHANNEL_NOT_VALID},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.keyword);
    for (const int32_t board : {0, 1}) {
      // Drops the count the previous round set, so only the kind under test has described
      // channels.
      g_boardProps[board].FeatureInfo = {};
      // Large maxima on both boards: a check against these would accept channel 3 below and fail
      // the test.
      g_boardProps[board].FeatureInfo.Board = {16, 16, 16, 16, 16, 16, 16, 16, 16};
    }
    // Three channels on board 1 make 2 the last valid number and 3 the first refused one.
    g_boardProps[1].FeatureInfo.Declared.*c.described = 3;
    TargetInfo target;
    TargetInfo subTarget;
    const std::string prefix = std::string("BoardId1/") + c.keyword;
    // The rest output is optional; a null pointer is accepted here.
    EXPECT_EQ(parseStructTarget((prefix + "2").c_str(), &target, &subTarget, nullptr), ERR_NONE);
    EXPECT_EQ(subTarget.nNo, 2);
    EXPECT_EQ(parseStructTarget((prefix + "3").c_str(), &target, &subTarget, nullptr), c.refused);
    // Board 1 still has three channels, so this refusal also shows that the count comes from the
    // addressed board.
    EXPECT_EQ(parseStructTarget((std::string("BoardId0/") + c.keyword + "0").c_str(), &target, &subTarget, nullptr),
              c.refused)
        << "board 0 describes no channel of the kind";
  }
}

TEST_F(TargetGrammar, XmlDocumentTargets) {
  using namespace TargetKind;
  // Rest is the node path inside the document, without the document's own segment. The text keeps
  // that path for "BaseEEPROM/BaseCal/CNT0/Threshold", but is just the keyword for
  // "AITEDSEx3/AI2/TEDSData/TEDSInfo". The channel of AITEDSEx is checked against the AI count, so
  // 16 is refused. "BoardId0/AI0" belongs to the string command tree and is unknown in this one.
  const ParseCase cases[] = {
      {"BoardId0/BaseEEPROM/BaseCal/CNT0/Threshold", 0, BaseEEPROMDocument, 0, 0, "BaseEEPROM/BaseCal/CNT0/Threshold",
       "BaseCal/CNT0/Threshold"},
      {"boardid1/baseeepromselfcal", 0, SelfCalEEPROMDocument, 0, 1, "baseeepromselfcal"},
      {"BoardId0/ConEEPROM", 0, ConEEPROMDocument, 0, 0, "ConEEPROM"},
      {"BoardId0/BoardProperties/BoardFeatures", 0, BoardPropertiesDocument, 0, 0, "BoardProperties/BoardFeatures",
       "BoardFeatures"},
      {"BoardId0/AITEDSEx3", 0, AITedsExDocument, 3, 0, "AITEDSEx"},
      {"BoardId0/AITEDSEx16", ERR_AI_CHANNEL_NOT_VALID},
      // The channel is the one written on the document's segment, whatever
      // the node path behind it ends in.
      {"BoardId0/AITEDSEx0/AI2", 0, AITedsExDocument, 0, 0, "AITEDSEx", "AI2"},
      {"BoardId0/AITEDSEx3/AI2/TEDSData/TEDSInfo", 0, AITedsExDocument, 3, 0, "AITEDSEx", "AI2/TEDSData/TEDSInfo"},
      {"BoardId0/AITEDSEx/AI2", ERR_TARGET_UNKNOWN},
      {"BoardId0/AITEDSEx16/AI2", ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId0/Peripheral", 0, PeripheralDocument, 0, 0, "Peripheral"},
      {"EnclosureId0/EncProperties", 0, EnclosurePropertiesDocument, 0, 0, "EncProperties"},
      {"BoardId0/AI0", ERR_TARGET_UNKNOWN},
      {"BoardId9/BaseEEPROM", ERR_BOARD_NO_NOT_VALID},
  };
  for (const ParseCase& c : cases) expectParses(c, true);
}

TEST_F(TargetGrammar, BoardStatesDecideTheBoardCheck) {
  TargetInfo target;
  TargetInfo subTarget;
  // The number stays below the board count, but the record says the board is absent. That gives a
  // different code from a number out of range.
  g_boardProps[1].UpdateState.BoardPresent = 0;
  EXPECT_EQ(parseStructTarget("BoardId1/AI0", &target, &subTarget, nullptr), ERR_CHANNEL_NOT_AVAILABLE);
  EXPECT_EQ(subTarget.kind, 1);
  // With no boards at all even board 0 is reported as not found, while the all-boards selector
  // still parses because it names no single board.
  useBoards({});
  EXPECT_EQ(parseStructTarget("BoardId0/AI0", &target, &subTarget, nullptr), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(parseStructTarget("BoardIdAll/AIAll", &target, &subTarget, nullptr), 0);
  // The enclosure count is the manager's; without a manager no enclosure
  // exists.
  getEnclosureMgr().setEnclosureCount(3);
  // Three enclosures make 2 the last valid number.
  EXPECT_EQ(parseStructTarget("EnclosureId2/Options", &target, &subTarget, nullptr), 0);
  EXPECT_EQ(parseStructTarget("EnclosureId3", &target, &subTarget, nullptr), ERR_ENCLOSURE_NO_NOT_VALID);
  // TearDown releases the manager once more, so the release has to cope with none being there.
  releaseEnclosureMgr();
  EXPECT_EQ(parseStructTarget("EnclosureId0", &target, &subTarget, nullptr), ERR_ENCLOSURE_NO_NOT_VALID);
  // A null target text and a null output for the target are both refused with the same code.
  EXPECT_EQ(parseStructTarget(nullptr, &target, &subTarget, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(parseStructTarget("System", nullptr, &subTarget, nullptr), ERR_PARAM_INVALID);
}

// A target parsed again and again (a configuration sets every item of a
// group under one target) keeps its rows, but its checks follow the boards
// and channels at each call, also when other targets came between.
TEST_F(TargetGrammar, RepeatedTargetsAreCheckedAtEveryCall) {
  TargetInfo target;
  TargetInfo subTarget;
  std::string rest;
  // Several rounds, so that the first parse of a round also meets whatever the parser kept from
  // the round before.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The end of each round leaves board 1 absent with 5 AI channels; both are restored before the
    // target can parse again.
    g_boardProps[1].UpdateState.BoardPresent = 1;
    g_boardProps[1].FeatureInfo.Declared.AI = 16;
    ASSERT_EQ(parseStructTarget("BoardId1/AI5", &target, &subTarget, &rest), ERR_NONE);
    EXPECT_EQ(target.nNo, 1);
    EXPECT_EQ(subTarget.kind, TargetKind::AI);
    EXPECT_EQ(subTarget.nNo, 5);
    EXPECT_EQ(subTarget.text, "AI");
    // With 5 channels the last one is 4, so the same text must now fail. A parser that kept the
    // earlier result would still accept it.
    g_boardProps[1].FeatureInfo.Declared.AI = 5;
    EXPECT_EQ(parseStructTarget("BoardId1/AI5", &target, &subTarget, &rest), ERR_AI_CHANNEL_NOT_VALID);
    EXPECT_EQ(subTarget.kind, 1) << "a refused target leaves the parts reset";
    // The channel is still out of range, yet the board's code is expected: the board check comes
    // before the channel check.
    g_boardProps[1].UpdateState.BoardPresent = 0;
    EXPECT_EQ(parseStructTarget("BoardId1/AI5", &target, &subTarget, &rest), ERR_CHANNEL_NOT_AVAILABLE);
    // More other targets than the parser keeps, the same text in the other
    // tree, and one only a prefix row takes.
    for (int board = 0; board < 4; ++board) {
      // Four boards with three paths each make twelve different targets. Those of board 1 are
      // refused because it is still absent.
      for (const char* below : {"/AcqProp", "/AcqProp/Timing", "/BoardInfo"}) {
        const std::string other = "BoardId" + std::to_string(board) + below;
        EXPECT_EQ(parseStructTarget(other.c_str(), &target, &subTarget, &rest),
                  board == 1 ? ERR_CHANNEL_NOT_AVAILABLE : ERR_NONE)
            << other;
      }
    }
    // Board 1 is absent here as well, but the answer is an unknown target: a text the tree has no
    // row for is refused before the board's state counts.
    EXPECT_EQ(parseXmlTarget("BoardId1/AI5", &target, &subTarget, &rest), ERR_TARGET_UNKNOWN);
    EXPECT_EQ(parseXmlTarget("BoardId0/BaseEEPROM/BaseCal", &target, &subTarget, &rest), ERR_NONE);
    EXPECT_EQ(rest, "BaseCal");
    // The same text parsed in the document tree just before, so rows kept for one tree must not
    // answer for the other. The "BaseCal" left in rest by that call must also be cleared.
    EXPECT_EQ(parseStructTarget("BoardId0/BaseEEPROM/BaseCal", &target, &subTarget, &rest), ERR_TARGET_UNKNOWN);
    EXPECT_EQ(rest, "");
  }
}

TEST_F(TargetGrammar, FirstSegmentIsRebuiltFromTheTable) {
  TargetInfo target;
  TargetInfo subTarget;
  // The input is written in capitals to show that the rebuilt segment does not copy the caller's
  // spelling: it comes back in lower case with the parsed number appended, and the all-boards
  // selector comes back as "all".
  ASSERT_EQ(parseStructTarget("BOARDID3/channelall", &target, &subTarget, nullptr), 0);
  EXPECT_EQ(firstSegmentOf(target), "boardid3");
  ASSERT_EQ(parseStructTarget("BoardIdAll/ChannelAll", &target, &subTarget, nullptr), 0);
  EXPECT_EQ(firstSegmentOf(target), "boardidall");
}

TEST_F(TargetGrammar, ResolvingDocumentTargets) {
  using namespace TargetKind;
  // One document stands behind both boards and the first processor, so a single root node is the
  // expected result of every successful case.
  auto base = std::make_shared<pugi::xml_document>();
  base->load_string("<Doc/>");
  const pugi::xml_node root = base->document_element();
  // Board 128 resolves although the fixture has four boards, so this lookup does not go by the
  // board count. 129 is the first number refused.
  for (const int32_t board : {0, 128}) getBoardMgr().partAt<BoardFacetAccess>(board)->setBaseE2PromXML(base, 0);
  // Bound by reference, so the resize and the document below change the facet's own list, not a
  // copy.
  std::vector<E2PromDataProcessorEntry>& processors =
      getBoardMgr().partAt<BoardFacetAccess>(0)->facet<E2PromFacet>().dataProcessors();
  processors.resize(2);
  processors[0].document = base;  // the second processor holds no document
  // A document without a root element is there but has no node to return, which the cases expect
  // as ERR_INTERNAL_ERROR.
  getEnclosureMgr().getEnclosure(0).propertyDocument = std::make_shared<pugi::xml_document>();  // empty

  const struct {
    // For EnclosurePropertiesDocument this number is the enclosure's: 0 is the fixture's only
    // enclosure and 1 is refused. The index picks the processor for PeripheralDocument; with two
    // entries, 2 and -1 lie just outside the list.
    int32_t board;
    int32_t index;
    int32_t kind;
    int result;
  } cases[] = {
      {0, 0, BaseEEPROMDocument, 0},
      {128, 0, BaseEEPROMDocument, 0},
      {1, 0, BaseEEPROMDocument, ERR_TARGET_UNKNOWN},
      {129, 0, BaseEEPROMDocument, ERR_BOARD_NO_NOT_VALID},
      {-1, 0, BaseEEPROMDocument, ERR_BOARD_NO_NOT_VALID},
      {0, 0, ConEEPROMDocument, ERR_TARGET_UNKNOWN},
      {0, 0, SelfCalEEPROMDocument, ERR_TARGET_UNKNOWN},
      {0, 0, BoardPropertiesDocument, ERR_INTERNAL_ERROR},
      {0, 0, AITedsExDocument, ERR_INTERNAL_ERROR},
      {0, 0, EnclosurePropertiesDocument, ERR_INTERNAL_ERROR},
      {1, 0, EnclosurePropertiesDocument, ERR_ENCLOSURE_NO_NOT_VALID},
      {0, 0, PeripheralDocument, 0},
      {0, 1, PeripheralDocument, ERR_TARGET_UNKNOWN},  // processor without document
      {0, 2, PeripheralDocument, ERR_TARGET_UNKNOWN},
      {0, -1, PeripheralDocument, ERR_TARGET_UNKNOWN},
      {0, 0, AI, ERR_TARGET_UNKNOWN},
  };
  for (const auto& c : cases) {
    // A new empty node for each case, so a root found earlier cannot pass for the result of a
    // later one.
    pugi::xml_node node;
    EXPECT_EQ(resolveXmlTargetNode(node, c.board, c.index, c.kind), c.result) << c.board << " " << c.kind;
    // Compares node identity, not content, and works both ways: success must give exactly this
    // root, and a refused target must not hand it out.
    EXPECT_EQ(node == root, c.result == 0) << c.board << " " << c.kind;
  }
}

}  // namespace
