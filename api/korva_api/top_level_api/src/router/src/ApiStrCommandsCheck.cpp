#include "ApiStrCommandsCheck.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "StringUtils.h"
#include "korva_core/DriverState.h"
#include "uni/thread_cache.h"

namespace {

// The per-board records cover the indices 0 to 128 (128 the virtual board).
constexpr int32_t kLastBoardRecord = kBoardPropCount - 1;

// The board's channel count of a channel kind: the count its board
// property document describes (the maximum counts of the base EEPROM may
// name channels the description does not have).
uint32_t channelCount(int32_t board, int32_t kind) {
  const BOARD_DECLARED_COUNTS& counts = g_boardProps[board].FeatureInfo.Declared;
  switch (kind) {
    case TargetKind::AI:
      return counts.AI;
    case TargetKind::CNT:
      return counts.CNT;
    case TargetKind::Discret:
      return counts.Discret;
    case TargetKind::BoardCNT:
      return counts.BoardCNT;
    case TargetKind::CAN:
      return counts.CAN;
    case TargetKind::CANFD:
      return counts.CANFD;
    case TargetKind::UART:
      return counts.UART;
    case TargetKind::ARef:
      return counts.ARef;
    default:
      return 0;
  }
}

// Channel check of a kind. The parsed board number is checked before any
// per-board record is read: a number that names no single board (the
// all-boards row parses it as -1) is left to the channel-list callbacks,
// which test the channel against every board they visit.
template <int32_t Kind, int32_t Code>
int checkChannel(int32_t board, int32_t channel) {
  if (board < 0 || board >= g_boardCount || board > kLastBoardRecord) return 0;
  return static_cast<uint32_t>(channel) < channelCount(board, Kind) ? 0 : Code;
}

using namespace TargetKind;

constexpr auto checkAI = &checkChannel<AI, ERR_AI_CHANNEL_NOT_VALID>;
constexpr auto checkDI = &checkChannel<Discret, ERR_DI_CHANNEL_NOT_VALID>;
constexpr auto checkBdCnt = &checkChannel<BoardCNT, ERR_BOARDCNT_CHANNEL_NOT_VALID>;
constexpr auto checkCnt = &checkChannel<CNT, ERR_CNT_CHANNEL_NOT_VALID>;
constexpr auto checkCan = &checkChannel<CAN, ERR_CAN_CHANNEL_NOT_VALID>;
constexpr auto checkCanFd = &checkChannel<CANFD, ERR_CANFD_CHANNEL_NOT_VALID>;
constexpr auto checkUart = &checkChannel<UART, ERR_UART_CHANNEL_NOT_VALID>;
constexpr auto checkARef = &checkChannel<ARef, ERR_AREF_CHANNEL_NOT_VALID>;

// clang-format off
constexpr TargetKeywordEntry kBoardTable[] = {
    {"channelall", false, nullptr, kAllChannels, ChannelAll},
    {"ai", true, checkAI, 0, AI},
    {"aiall", false, nullptr, kAllChannels, AI},
    {"aigrp", false, nullptr, kChannelGroup, AI},
    {"discret", true, checkDI, 0, Discret},
    {"discretall", false, nullptr, kAllChannels, Discret},
    {"digrp", false, nullptr, kChannelGroup, Discret},
    {"boardcnt", true, checkBdCnt, 0, BoardCNT},
    {"boardcntall", false, nullptr, kAllChannels, BoardCNT},
    {"boardcntgrp", false, nullptr, kChannelGroup, BoardCNT},
    {"cnt", true, checkCnt, 0, CNT},
    {"cntall", false, nullptr, kAllChannels, CNT},
    {"cntgrp", false, nullptr, kChannelGroup, CNT},
    {"can", true, checkCan, 0, CAN},
    {"canall", false, nullptr, kAllChannels, CAN},
    {"canfd", true, checkCanFd, 0, CANFD},
    {"canfdall", false, nullptr, kAllChannels, CANFD},
    {"uart", true, checkUart, 0, UART},
    {"uartall", false, nullptr, kAllChannels, UART},
    {"uartgrp", false, nullptr, kChannelGroup, UART},
    {"", false, nullptr, 0, BoardInfo},
    {"ai", false, nullptr, 0, AIWhole},
    {"discret", false, nullptr, 0, DiscretWhole},
    {"boardcnt", false, nullptr, 0, BoardCNTWhole},
    {"cnt", false, nullptr, 0, CNTWhole},
    {"can", false, nullptr, 0, CANWhole},
    {"canfd", false, nullptr, 0, CANFDWhole},
    {"aref", true, checkARef, 0, ARef},
    {"arefall", false, nullptr, kAllChannels, ARef},
    {"arefgrp", false, nullptr, kChannelGroup, ARef},
    {"i2c", false, nullptr, 0, I2C},
    {"TRIG_IN", true, nullptr, 0, TrigLine},
    {"TRIG_OUT", true, nullptr, 0, TrigLine},
    {"TRIG", true, nullptr, 0, TrigLine},
    {"SYNC_OUT", true, nullptr, 0, TrigLine},
    {"Star", true, nullptr, 0, Star},
    {"StarHub", false, nullptr, 0, StarHub},
    {"AUX", false, nullptr, 0, Aux},
    {"CLK1OUT", false, nullptr, 0, Clk1Out},
    {"LBR", true, nullptr, 0, LocalBus},
    {"ExtSync", true, nullptr, 0, ExtSync},
    {"IRIG_IO", false, nullptr, 0, IrigIO},
    {"IntSig", true, nullptr, 0, IntSig},
    {"FreqOut", true, nullptr, 0, FreqOut},
    {"AcqSync", false, nullptr, 0, AcqSync},
    {"AcqStart", false, nullptr, 0, AcqStart},
    {"AcqClk", false, nullptr, 0, AcqClk},
    {"AcqProp/SyncSettings/SyncIn/SyncOut*", false, nullptr, 0, SyncOut},
    {"AcqProp/SyncSettings/SyncIn", false, nullptr, 0, SyncIn},
    {"AcqProp/Timing/SystemTime", false, nullptr, 0, AcqSystemTime},
    {"AcqProp/Timing/AcqStartTime", false, nullptr, 0, AcqStartTime},
    {"AcqProp/Timing", false, nullptr, 0, AcqTiming},
    {"AcqProp", false, nullptr, 0, AcqProp},
    {"Base", false, nullptr, 0, Firmware},
    {"Con", false, nullptr, 0, Firmware},
    {"mcu", false, nullptr, 0, Firmware},
    {"FPGA", false, nullptr, 0, FPGA},
    {"BoardInfo", false, nullptr, 0, BoardInfo},
    {"CounterSignalSources*", false, nullptr, -1, CounterSignalSources},
    {"SourceChannel_A_CONST*", false, nullptr, -1, SourceChannelConst},
    {"FGenProperties*", false, nullptr, -1, FGenProperties},
    {"deviceeeprom*", true, nullptr, 0, DeviceEEPROM},
};

constexpr TargetKeywordEntry kDriverTable[] = {
    {"api", false, nullptr, 0, DriverApi},
    {"sys", false, nullptr, 0, DriverSys},
    {"api/config", false, nullptr, 0, DriverApiConfig},
    {"api/config/*", false, nullptr, 0, DriverApiConfig},
    {"api/KorvaSystemSim", false, nullptr, 0, DriverSystemSim},
    {"api/KorvaSystemSim/1WireDevice", false, nullptr, 0, DriverSystemSim},
    {"api/KorvaSystemSim/SimBehaviour", false, nullptr, 0, DriverSystemSim},
};

constexpr TargetKeywordEntry kSystemTable[] = {
    {"config", false, nullptr, 0, SystemFolder},
    {"log", false, nullptr, 0, SystemFolder},
    {"systemxml", false, nullptr, 0, SystemFolder},
    {"testresults", false, nullptr, 0, SystemFolder},
    {"backup", false, nullptr, 0, SystemFolder},
    {"", false, nullptr, 0, System},
};

constexpr TargetKeywordEntry kEnclosureTable[] = {
    {"options", false, nullptr, 0, EnclosureOptions},
    {"", false, nullptr, 0, Enclosure},
};

constexpr TargetKeywordEntry kBoardListingTable[] = {
    {"BaseEEPROM", false, nullptr, 0, ListingBaseEEPROM},
    {"ConEEPROM", false, nullptr, 0, ListingConEEPROM},
    {"CrossBoardSamplingRates", false, nullptr, 0, CrossBoardSamplingRates},
    {"Key2Name", false, nullptr, 0, ListingKey2Name},
    {"Peripherals", false, nullptr, 0, ListingPeripherals},
    {"Listing", false, nullptr, 0, ListingRaw},
};

constexpr TargetKeywordEntry kEnclosureListingTable[] = {
    {"Listing", false, nullptr, 0, EnclosureListingRaw},
    {"Key2Name", false, nullptr, 0, EnclosureListingKey2Name},
};

constexpr TargetKeywordEntry kFirmwareListingTable[] = {{"", false, nullptr, 0, FirmwareListing}};
constexpr TargetKeywordEntry kVirtualEnclosureTable[] = {{"", false, nullptr, 0, VirtualEnclosure}};
constexpr TargetKeywordEntry kVirtualBoardTable[] = {{"", false, nullptr, 0, VirtualBoard}};

constexpr TargetRootEntry kStringCommandTree[] = {
    {"enclosureid", true, checkEnclosureIndex, 0, kEnclosureTable},
    {"boardid", true, checkBoardIndex, 0, kBoardTable},
    {"boardidall", false, nullptr, kAllBoards, kBoardTable},
    {"driver", false, nullptr, 0, kDriverTable},
    {"system", false, nullptr, 0, kSystemTable},
    {"boardlisting", false, nullptr, 0, kBoardListingTable},
    {"enclosurelisting", false, nullptr, 0, kEnclosureListingTable},
    {"firmwarelisting", false, nullptr, 0, kFirmwareListingTable},
    {"virtualenclosure", false, nullptr, 0, kVirtualEnclosureTable},
    {"virtualboard", false, nullptr, 0, kVirtualBoardTable},
};

// "baseeepromselfcal*" stands before "baseeeprom*", which would hide it.
constexpr TargetKeywordEntry kBoardDocumentTable[] = {
    {"baseeepromselfcal*", false, nullptr, 0, SelfCalEEPROMDocument},
    {"baseeeprom*", false, nullptr, 0, BaseEEPROMDocument},
    {"coneeprom*", false, nullptr, 0, ConEEPROMDocument},
    {"boardproperties*", false, nullptr, 0, BoardPropertiesDocument},
    {"aitedsex*", true, checkAI, 0, AITedsExDocument},
    {"peripheral*", false, nullptr, 0, PeripheralDocument},
};

constexpr TargetKeywordEntry kEnclosureDocumentTable[] = {
    {"encproperties*", false, nullptr, 0, EnclosurePropertiesDocument},
};

constexpr TargetRootEntry kXmlDocumentTree[] = {
    {"boardid", true, checkBoardIndex, 0, kBoardDocumentTable},
    {"enclosureid", true, checkEnclosureIndex, 0, kEnclosureDocumentTable},
};
// clang-format on

bool keywordMatches(std::string_view rowKeyword, std::string_view restKeyword, bool& isPrefix) {
  isPrefix = !rowKeyword.empty() && rowKeyword.back() == '*';
  if (isPrefix) {
    rowKeyword.remove_suffix(1);
    return StringUtils::startsWithNoCase(restKeyword, rowKeyword);
  }
  // Most rows differ in length: those are passed over without the call.
  return restKeyword.size() == rowKeyword.size() && StringUtils::equalsNoCase(restKeyword, rowKeyword);
}

// What follows the first '/' of `text`; empty without one.
std::string_view afterSlash(std::string_view text) {
  const std::size_t slash = text.find('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
}

void resetTargets(TargetInfo& Target, TargetInfo& SubTarget) {
  Target = TargetInfo{};
  SubTarget = TargetInfo{};
  SubTarget.kind = TargetKind::Unparsed;
}

}  // namespace

std::span<const TargetRootEntry> stringCommandTargetTree() { return kStringCommandTree; }
std::span<const TargetRootEntry> xmlDocumentTargetTree() { return kXmlDocumentTree; }

namespace {

// Which rows a target text selects: a function of the text and the tree
// alone. The checks of the board, enclosure and channel numbers read the
// driver's state and run on every call.
struct TargetMatch {
  int code = ERR_TARGET_UNKNOWN;  // 0 when `root` and `row` accept the text
  const TargetRootEntry* root = nullptr;
  const TargetKeywordEntry* row = nullptr;
  int32_t firstNumber = 0;
  int32_t secondNumber = 0;
  std::string firstText;   // the first keyword as written, digits removed
  std::string secondText;  // the rest keyword as the SubTarget gives it back
  std::string rest;        // the segments from the third on, for a prefix row
};

TargetMatch matchTarget(std::string_view text, std::span<const TargetRootEntry> tree) {
  TargetMatch match;
  // The first segment, and the rest behind its '/' as it stands (empty
  // segments included).
  const std::string_view tail = afterSlash(text);
  StringUtils::KeywordNumber first = StringUtils::splitTrailingNumber(text.substr(0, text.find('/')));
  StringUtils::KeywordNumber second = StringUtils::splitTrailingNumber(tail);
  if (first.overflow || second.overflow) return match;
  // A prefix row's index is written on its own segment: the path behind it
  // ("BoardId0/AITEDSEx0/AI2/TEDSData") names a node, whatever it ends in.
  const std::size_t ownEnd = tail.find('/');
  const bool hasRestPath = ownEnd != std::string_view::npos;
  const StringUtils::KeywordNumber own = StringUtils::splitTrailingNumber(tail.substr(0, ownEnd));

  for (const TargetRootEntry& root : tree) {
    if (root.hasIndex != first.hasNumber || first.keyword.size() != root.keyword.size() ||
        !StringUtils::equalsNoCase(first.keyword, root.keyword))
      continue;
    for (const TargetKeywordEntry& row : root.subTable) {
      bool isPrefix = false;
      if (!keywordMatches(row.keyword, second.keyword, isPrefix)) continue;
      const bool ownIndex = isPrefix && row.hasIndex && hasRestPath;
      if (ownIndex ? (!own.hasNumber || own.overflow) : (row.hasIndex && !second.hasNumber)) continue;
      match.code = ERR_NONE;
      match.root = &root;
      match.row = &row;
      match.firstNumber = first.number;
      match.secondNumber = ownIndex ? own.number : second.number;
      match.firstText = std::move(first.keyword);
      match.secondText = ownIndex ? own.keyword : std::move(second.keyword);
      if (!row.hasIndex && second.hasNumber) match.secondText += std::to_string(second.number);
      if (isPrefix) match.rest = afterSlash(tail);
      return match;
    }
  }
  return match;
}

// The matches of the targets a thread used last, for the two built-in
// trees: a configuration is written and applied item by item, every item
// of a group under the same target.
class TargetMatchCache {
 public:
  const TargetMatch& find(std::string_view text, std::span<const TargetRootEntry> tree) {
    for (Entry& entry : entries_) {
      if (entry.tree == tree.data() && entry.text == text) return entry.match;
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    entry.tree = tree.data();
    entry.text = text;
    entry.match = matchTarget(text, tree);
    return entry.match;
  }

 private:
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    const TargetRootEntry* tree = nullptr;
    std::string text;
    TargetMatch match;
  };
  std::array<Entry, kEntries> entries_;
  std::size_t next_ = 0;
};

bool isBuiltInTree(std::span<const TargetRootEntry> tree) {
  return (tree.data() == std::data(kStringCommandTree) && tree.size() == std::size(kStringCommandTree)) ||
         (tree.data() == std::data(kXmlDocumentTree) && tree.size() == std::size(kXmlDocumentTree));
}

}  // namespace

int parseTarget(const char* target, std::span<const TargetRootEntry> tree, TargetInfo* Target, TargetInfo* SubTarget,
                std::string* rest) {
  if (rest) rest->clear();
  if (!target || !Target || !SubTarget) return ERR_PARAM_INVALID;
  resetTargets(*Target, *SubTarget);
  const std::string_view text(target);
  if (text.empty()) return ERR_PARAM_INVALID;

  // The string commands parse a target on every call: the built-in trees'
  // matches are kept per thread (none once the thread's storage is gone).
  TargetMatchCache* cache = isBuiltInTree(tree) ? uni::threadCache<TargetMatchCache>() : nullptr;
  TargetMatch uncached;
  if (!cache) uncached = matchTarget(text, tree);
  const TargetMatch& match = cache ? cache->find(text, tree) : uncached;
  if (match.code != ERR_NONE) return match.code;

  const TargetRootEntry& root = *match.root;
  const TargetKeywordEntry& row = *match.row;
  if (root.check) {
    if (const int code = root.check(match.firstNumber); code > 0) return code;
  }
  if (row.check) {
    if (const int code = row.check(match.firstNumber, match.secondNumber); code > 0) return code;
  }
  Target->kind = TargetKind::Root;
  Target->nNo = root.hasIndex ? match.firstNumber : root.fixedIndex;
  Target->text = match.firstText;
  Target->keyword = root.keyword;
  SubTarget->kind = row.kind;
  SubTarget->nNo = row.hasIndex ? match.secondNumber : row.fixedIndex;
  SubTarget->text = match.secondText;
  SubTarget->keyword = row.keyword;
  if (rest) *rest = match.rest;
  return ERR_NONE;
}

int parseStructTarget(const char* target, TargetInfo* Target, TargetInfo* SubTarget, std::string* rest) {
  return parseTarget(target, stringCommandTargetTree(), Target, SubTarget, rest);
}

int parseXmlTarget(const char* target, TargetInfo* Target, TargetInfo* SubTarget, std::string* rest) {
  return parseTarget(target, xmlDocumentTargetTree(), Target, SubTarget, rest);
}

int32_t boardOfTarget(const char* target) {
  if (!target) return -1;
  const std::string_view text(target);
  const StringUtils::KeywordNumber first = StringUtils::splitTrailingNumber(text.substr(0, text.find('/')));
  if (!first.hasNumber || first.overflow || !StringUtils::equalsNoCase(first.keyword, "boardid")) return -1;
  return first.number;
}

int checkBoardIndex(int32_t board) {
  const int32_t count = g_boardCount;
  if (count <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board >= count || board > kLastBoardRecord) return ERR_BOARD_NO_NOT_VALID;
  if (g_boardProps[board].UpdateState.BoardPresent == 0) return ERR_CHANNEL_NOT_AVAILABLE;
  return ERR_NONE;
}

int checkEnclosureIndex(int32_t enclosure) {
  if (!enclosureMgrExists()) return ERR_ENCLOSURE_NO_NOT_VALID;
  if (enclosure < 0 || static_cast<std::size_t>(enclosure) >= getEnclosureMgr().getEnclosureCount()) {
    return ERR_ENCLOSURE_NO_NOT_VALID;
  }
  return ERR_NONE;
}

std::string firstSegmentOf(const TargetInfo& Target) {
  for (const TargetRootEntry& root : kStringCommandTree) {
    if (StringUtils::equalsNoCase(Target.keyword, root.keyword)) {
      return root.hasIndex ? std::string(root.keyword) + std::to_string(Target.nNo) : std::string(root.keyword);
    }
  }
  return Target.keyword;
}

int resolveXmlTargetNode(pugi::xml_node& node, int32_t board, int32_t index, int32_t kind) {
  node = pugi::xml_node();
  if (board < 0 || board > kLastBoardRecord) return ERR_BOARD_NO_NOT_VALID;

  // The document element of a document, or `code` when the document is
  // absent or empty.
  auto documentOr = [&](const pugi::xml_document* document, int code) {
    if (document) node = document->document_element();
    return node ? ERR_NONE : code;
  };
  const std::shared_ptr<BoardFacetAccess> facets = getBoardMgr().partAt<BoardFacetAccess>(board);
  switch (kind) {
    case BaseEEPROMDocument:
      return documentOr(facets->getBaseE2PromXML().get(), ERR_TARGET_UNKNOWN);
    case ConEEPROMDocument:
      return documentOr(facets->getConE2PromXML().get(), ERR_TARGET_UNKNOWN);
    case SelfCalEEPROMDocument:
      return documentOr(facets->getSelfCalE2PromXML().get(), ERR_TARGET_UNKNOWN);
    case BoardPropertiesDocument:
      return documentOr(getBoardMgr().partAt<BoardDocuments>(board)->getPropertiesXML(), ERR_INTERNAL_ERROR);
    case AITedsExDocument:
      return documentOr(facets->getAITEDSExXML(), ERR_INTERNAL_ERROR);
    case EnclosurePropertiesDocument: {
      // `board` is the enclosure number here.
      if (const int code = checkEnclosureIndex(board); code != ERR_NONE) return code;
      const auto document = getEnclosureMgr().getEnclosurePropertyDocument(static_cast<std::size_t>(board));
      return documentOr(document.get(), ERR_INTERNAL_ERROR);
    }
    case PeripheralDocument: {
      const std::vector<E2PromDataProcessorEntry>& processors = facets->facet<E2PromFacet>().dataProcessors();
      if (index < 0 || static_cast<std::size_t>(index) >= processors.size()) return ERR_TARGET_UNKNOWN;
      return documentOr(processors[static_cast<std::size_t>(index)].document.get(), ERR_TARGET_UNKNOWN);
    }
    default:
      return ERR_TARGET_UNKNOWN;
  }
}
