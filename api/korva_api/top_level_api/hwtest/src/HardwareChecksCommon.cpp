// The per-board test lists and the loading of the check definitions.
#include "HardwareChecksCommon.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"

namespace {

std::array<Brd_Test, kTestBoards>& testMap() {
  static std::array<Brd_Test, kTestBoards> map;
  return map;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

const char* queryOf(int kind, int side) {
  if (side == kCheckSideBase)
    return kind == kCheckKindCAN ? "./HardwareCheck[@Target='CANBase']/*[@Type]"
                                 : "./HardwareCheck[@Target='Base']/*[@Type]";
  if (side == kCheckSideCon) return "./HardwareCheck[@Target='Con']/*[@Type]";
  return nullptr;
}

}  // namespace

Brd_Test& testListsOf(int board) { return testMap().at(static_cast<std::size_t>(board)); }

CommandTest::CommandTest(const pugi::xml_node& element) {
  for (pugi::xml_attribute a : element.attributes()) attributes.emplace(a.name(), a.value());
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) device += child.value();
}

std::string CommandTest::getCMD() const {
  auto it = attributes.find("CMD");
  return it == attributes.end() ? std::string() : it->second;
}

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
    if (first != last && *first == '+') ++first;
    read = std::from_chars(first, last, value, 10);
  }
  if (read.ec != std::errc() || read.ptr != last || first == last || value == 0) return kDefault;
  return static_cast<std::uint32_t>(value);
}

CommandTest* findCommandTest(std::vector<CommandTest>& tests, const std::string& name) {
  for (CommandTest& test : tests)
    if (equalNoCase(test.getCMD(), name)) return &test;
  return nullptr;
}

void removeCommandTests(std::vector<CommandTest>& tests, const std::string& name) {
  std::erase_if(tests, [&](const CommandTest& test) { return equalNoCase(test.getCMD(), name); });
}

int getTargetCode(const std::string& target) {
  if (equalNoCase(target, "BASE")) return 0;
  if (equalNoCase(target, "CON")) return 1;
  return target.empty() ? 2 : 3;
}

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
    const std::string type = node.attribute("Type").value();
    if (side == kCheckSideCon && kind != kCheckKindI2C) return ERR_TARGET_UNKNOWN;
    if (kind == kCheckKindCommand && type == "Command") {
      CommandTest test(node);
      // One test per command name: the lookups ignore case, so does this.
      if (test.isValid() && !findCommandTest(lists.commandTests, test.getCMD()))
        lists.commandTests.push_back(std::move(test));
    } else if (kind == kCheckKindI2C && type == "I2C") {
      (side == kCheckSideBase ? lists.i2cTestsBase : lists.i2cTestsCon).emplace_back(node);
    }
    // CAN checks are built by the CAN check, which the next self-test
    // issue brings; a "CAN" definition adds nothing until then.
  }
  return ERR_NONE;
}

int clearBoardChecks(int board, int kind, int side, const std::string& filter) {
  Brd_Test& lists = testListsOf(board);
  if (side == kCheckSideBase) {
    if (kind == kCheckKindCommand) {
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
    if (kind == kCheckKindI2C) lists.i2cTestsCon.clear();
    return ERR_NONE;
  }
  return ERR_TARGET_UNKNOWN;
}

bool beginsNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool definesChecks(int board, const char* query) {
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  pugi::xml_document* properties = documents ? documents->getPropertiesXML() : nullptr;
  pugi::xml_node variable = properties ? properties->document_element().child("Variable") : pugi::xml_node();
  return variable && !variable.select_nodes(query).empty();
}

std::shared_ptr<CheckDocument> storedCheck(int board, int slot) {
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets) return nullptr;
  return std::dynamic_pointer_cast<CheckDocument>(facets->getHWCheckResults().slots.at(static_cast<std::size_t>(slot)));
}

std::shared_ptr<CheckDocument> storedRangeCheck(int board, int channel) {
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets || channel < 0 || channel >= kChannelResultSlots) return nullptr;
  return std::dynamic_pointer_cast<CheckDocument>(
      facets->getHWCheckAIResults().slots.at(static_cast<std::size_t>(kAiCheckFirst + channel)));
}

const char* testResultText(int state) {
  static const char* const kTexts[] = {"OverLimit",   "UnknownText", "Undone",        "True",
                                       "False",       "SetupError",  "HardwareError", "NA",
                                       "eTR_Success", "eTR_Failure", "Timeout"};
  return state >= 0 && state <= 10 ? kTexts[state] : "UnknownText";
}
