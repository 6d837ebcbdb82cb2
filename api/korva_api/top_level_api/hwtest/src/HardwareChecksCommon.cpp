// The per-board test lists, the loading of the check definitions and the
// library calls of the board tests.
#include "HardwareChecksCommon.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "ApiErrorCodes.h"
#include "ApiMainCAN.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"

namespace {

// Keeps the test lists of the boards and gives the board tests their access to the library.
// loadBoardChecks reads a board's property XML and fills the lists for one kind and side,
// clearBoardChecks empties them again, and the find and remove helpers work on the command tests
// by name. The lists live in one static table shared by all callers, so a load adds to what
// earlier loads left there. libraryCalls supplies the CheckCalls implementation that forwards to
// the internal API functions and to the CAN proxy of the board.
std::array<Brd_Test, kTestBoards>& testMap() {
  static std::array<Brd_Test, kTestBoards> map;
  return map;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  // The size comparison comes first, so a mere prefix is not taken as equal.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Gives the XPath for a side, relative to the Variable node. CAN checks of the base have a target
// of their own, CANBase; the con side has one query for all kinds. An unknown side gives null,
// which the loader turns into an error.
const char* queryOf(int kind, int side) {
  if (side == kCheckSideBase)
    return kind == kCheckKindCAN ? "./HardwareCheck[@Target='CANBase']/*[@Type]"
                                 : "./HardwareCheck[@Target='Base']/*[@Type]";
  if (side == kCheckSideCon) return "./HardwareCheck[@Target='Con']/*[@Type]";
  return nullptr;
}

// The CAN channels of a board: the CAN FD count, else the classic one.
int canChannelCount(int board) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP* record = identity ? identity->getRawBoard() : nullptr;
  // A board without an identity or record has no channels, so no CAN tests are made for it.
  if (!record) return 0;
  const auto& info = record->FeatureInfo.Board;
  // The two counts are not added: 2 CAN FD and 4 classic channels give 2.
  return static_cast<int>(info.MaxChannelCountCANFD != 0 ? info.MaxChannelCountCANFD : info.MaxChannelCountCAN);
}

// Holds no state of its own, which is why one instance can serve all boards.
class LibraryCalls final : public hwtest::CheckCalls {
 public:
  int getI32(int board, std::uint32_t command, std::int32_t* value) override {
    return InternalGetParam_i32(board, command, value);
  }
  int getPtr(int board, std::uint32_t command, void** value) override {
    return InternalGetParam_Ptr(board, command, value);
  }
  int setI32(int board, std::uint32_t command, std::int32_t value) override {
    return InternalSetParam_i32(board, command, value, true);
  }
  int setText(const std::string& target, const std::string& item, const std::string& value) override {
    return InternalSetParamStruct_str(target, item, value);
  }
  int getText(const std::string& target, const std::string& item, std::string& value) override {
    return InternalGetParamStruct_str(target, item, value);
  }
  int openCAN(int board) override { return InternalOpenCAN(board); }
  int startCAN(int board, int channel) override { return InternalStartCAN(board, channel); }
  int writeCAN(int board, const BOARD_CAN_FRAME* frames, int count, std::int32_t* written) override {
    return InternalWriteCAN(board, frames, count, written);
  }
  int readCAN(int board, BOARD_CAN_FRAME* frames, int capacity, std::int32_t* read) override {
    return InternalReadCAN(board, frames, capacity, read);
  }
  int stopCAN(int board, int channel) override { return InternalStopCAN(board, channel); }
  int closeCAN(int board) override { return InternalCloseCAN(board); }
  int readTransceiverId(int board, int channel, std::string& answer) override {
    auto backends = getBoardMgr().part<BoardBackendAccess>(board);
    std::shared_ptr<IfBoardCanProxy> proxy = backends ? backends->getCANBackendProxy() : nullptr;
    // Without a CAN proxy the answer is left as it was and the caller sees an error code.
    if (!proxy) return ERR_NOT_SUPPORTED_FUNCTION;
    return proxy->getTransceiverInfo(channel, answer);
  }
  bool isCANOpen(int board) override {
    auto backends = getBoardMgr().part<BoardBackendAccess>(board);
    std::shared_ptr<IfBoardCanProxy> proxy = backends ? backends->getCANBackendProxy() : nullptr;
    return proxy && proxy->isOpen();
  }
};

}  // namespace

hwtest::CheckCalls& hwtest::libraryCalls() {
  static LibraryCalls calls;
  return calls;
}

// The at call throws std::out_of_range for a board outside the table. A negative number turns into
// a huge index in the cast and throws as well.
Brd_Test& testListsOf(int board) { return testMap().at(static_cast<std::size_t>(board)); }

CommandTest::CommandTest(const pugi::xml_node& element) {
  // Keeps all attributes as text; getCMD and getSize look up theirs when asked.
  for (pugi::xml_attribute a : element.attributes()) attributes.emplace(a.name(), a.value());
  // Only text and CDATA directly under the element go into device; text inside nested elements
  // does not.
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) device += child.value();
}

std::string CommandTest::getCMD() const {
  auto it = attributes.find("CMD");
  return it == attributes.end() ? std::string() : it->second;
}

// Reads Size as decimal, with an optional plus sign, or as hexadecimal after 0x. "0x100" gives 256
// and "+500" gives 500. A missing, zero, out-of-range or partly readable text such as "500 kB"
// gives 10000.
std::uint32_t CommandTest::getSize() const {
  constexpr std::uint32_t kDefault = 10000;
  auto it = attributes.find("Size");
  const std::string text = it == attributes.end() ? std::string() : it->second;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  long long value = 0;
  std::from_chars_result read{};
  if (text.size() >= 2 && text.find("0x") != std::string::npos) {
    if (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0) return kDefault;
    read = std::from_chars(first + 2, last, value, 16);
  } else {
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (first != last && *first == '+') ++first;
    read = std::from_chars(first, last, value, 10);
  }
  // The comparison with last rejects text with anything left over after the digits.
  if (read.ec != std::errc() || read.ptr != last || first == last || value == 0) return kDefault;
  return static_cast<std::uint32_t>(value);
}

// The pointer refers to an element of the vector, so it must not be used after tests are added or
// removed. Null means that no test has this name.
CommandTest* findCommandTest(std::vector<CommandTest>& tests, const std::string& name) {
  for (CommandTest& test : tests)
    if (equalNoCase(test.getCMD(), name)) return &test;
  return nullptr;
}

void removeCommandTests(std::vector<CommandTest>& tests, const std::string& name) {
  std::erase_if(tests, [&](const CommandTest& test) { return equalNoCase(test.getCMD(), name); });
}

// Gives 0 for the base, 1 for con, 2 for an empty target and 3 for any other text. The whole text
// must match, so "Base1" gives 3.
int getTargetCode(const std::string& target) {
  if (equalNoCase(target, "BASE")) return 0;
  if (equalNoCase(target, "CON")) return 1;
  return target.empty() ? 2 : 3;
}

// Appends the matching definitions to the board's lists. Command tests already listed are kept as
// they are, with their state; I2C and CAN tests are appended without such a check, so the caller
// clears them first if it wants no doubles. Missing documents, an unknown side or no matching node
// give ERR_TARGET_UNKNOWN.
int loadBoardChecks(int board, int kind, int side) {
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
  pugi::xml_node variable = properties ? properties->document_element().child("Variable") : pugi::xml_node();
  const char* query = queryOf(kind, side);
  if (!variable || !query) return ERR_TARGET_UNKNOWN;
  pugi::xpath_node_set nodes = variable.select_nodes(query);
  if (nodes.empty()) return ERR_TARGET_UNKNOWN;
  Brd_Test& lists = testListsOf(board);
  for (const pugi::xpath_node& found : nodes) {
    pugi::xml_node node = found.node();
    // The type is compared with exact case, and nodes of another type are passed over without an
    // error.
    const std::string type = node.attribute("Type").value();
    // The con side has only I2C checks; other kinds are refused before anything is added.
    if (side == kCheckSideCon && kind != kCheckKindI2C) return ERR_TARGET_UNKNOWN;
    if (kind == kCheckKindCommand && type == "Command") {
      CommandTest test(node);
      // One test per command name: the lookups ignore case, so does this.
      if (test.isValid() && !findCommandTest(lists.commandTests, test.getCMD()))
        lists.commandTests.push_back(std::move(test));
    } else if (kind == kCheckKindI2C && type == "I2C") {
      (side == kCheckSideBase ? lists.i2cTestsBase : lists.i2cTestsCon).emplace_back(node);
    } else if (kind == kCheckKindCAN && side == kCheckSideBase && type == "CAN") {
      const int channels = canChannelCount(board);
      // One definition becomes one test per channel: with 2 channels the node yields tests for
      // channels 0 and 1.
      for (int channel = 0; channel < channels; ++channel) lists.canTests.emplace_back(channel, node);
    }
  }
  return ERR_NONE;
}

// The filter matters for command tests only: with a name it removes that test, empty it removes
// them all. A kind that the side does not have changes nothing and still gives ERR_NONE; only an
// unknown side is an error.
int clearBoardChecks(int board, int kind, int side, const std::string& filter) {
  Brd_Test& lists = testListsOf(board);
  if (side == kCheckSideBase) {
    if (kind == kCheckKindCAN) {
      lists.canTests.clear();
    } else if (kind == kCheckKindCommand) {
      if (filter.empty())
        lists.commandTests.clear();
      else
        removeCommandTests(lists.commandTests, filter);
    } else if (kind == kCheckKindI2C) {
      lists.i2cTestsBase.clear();
    }
    return ERR_NONE;
  }
  if (side == kCheckSideCon) {
    // Other kinds are never stored for this side, so there is nothing to clear.
    if (kind == kCheckKindI2C) lists.i2cTestsCon.clear();
    return ERR_NONE;
  }
  return ERR_TARGET_UNKNOWN;
}

bool beginsNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  // The length test keeps a shorter text from matching.
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Looks only at the board's XML and leaves the test lists alone, so it can be asked before
// anything is loaded.
bool definesChecks(int board, const char* query) {
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
  pugi::xml_node variable = properties ? properties->document_element().child("Variable") : pugi::xml_node();
  return variable && !variable.select_nodes(query).empty();
}

std::shared_ptr<CheckDocument> storedCheck(int board, int slot) {
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets) return nullptr;
  // The cast gives null for an empty slot and for a result of another type. A slot outside the
  // table throws.
  return std::dynamic_pointer_cast<CheckDocument>(facets->getHWCheckResults().slots.at(static_cast<std::size_t>(slot)));
}

std::shared_ptr<CheckDocument> storedRangeCheck(int board, int channel) {
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  // Unlike storedCheck, a channel outside the range gives null here instead of an exception.
  if (!facets || channel < 0 || channel >= kChannelResultSlots) return nullptr;
  return std::dynamic_pointer_cast<CheckDocument>(
      facets->getHWCheckAIResults().slots.at(static_cast<std::size_t>(kAiCheckFirst + channel)));
}
