// The check result documents: the writers that store them in the board's
// result store and the getters that hand them to a host.
#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "AiChannelAccess.h"
#include "AiSelfTestExecutors.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "HardwareChecks.h"
#include "HardwareChecksBoardTests.h"
#include "HardwareChecksCommon.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "SelfMeasTestTest.h"
#include "ValueUnit.h"
#include "XMLResults.h"
#include "korva_core/Seams.h"
#include "xpugi/serialize.h"

namespace {

// Replaces the slot's former document. A slot outside the store makes at() throw, which writeCheck
// turns into its error code.
void storeCheck(int board, int slot, std::shared_ptr<CheckDocument> document) {
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (facets) facets->getHWCheckResults().slots.at(static_cast<std::size_t>(slot)) = std::move(document);
}

// Two state codes count as passed. Any other fails the tally of the document the test is written
// to.
bool commandTestPassed(const CommandTest& test) { return test.state == 3 || test.state == 8; }

void appendCommandTestResult(pugi::xml_node element, unsigned number, const CommandTest& test) {
  pugi::xml_node item = element.append_child(fmt::format("ID{}", number).c_str());
  item.append_attribute("Device") = test.device.c_str();
  item.append_attribute("Passed") = TestResultTextOf(test.state);
}

// What a fill appended: the number of tests and whether all passed.
struct Tally {
  int tests = 0;
  bool passed = true;
};

// Builds and stores one document; 310004 when building throws.
template <class Fill>
int writeCheck(int board, int slot, const char* target, const char* type, const char* test, Fill fill) {
  try {
    // The document is built apart from the store, so readers never see a half-written one and an
    // exception leaves the earlier result in its slot.
    auto stored = std::make_shared<CheckDocument>();
    pugi::xml_node root = stored->document.root();
    addCheckResultHeader(board, root, target, type, test);
    // addCheckResultHeader creates this child, and the lookup here relies on its name.
    pugi::xml_node check = root.child("Check");
    const Tally tally = fill(check);
    // A document without tests has nothing that passed.
    check.append_attribute("Passed") = tally.tests == 0 ? "NA" : (tally.passed ? "True" : "HardwareError");
    // Comes last because the move gives the document away; `check` points into it and must not be
    // used afterwards by this function.
    storeCheck(board, slot, std::move(stored));
    return ERR_NONE;
  } catch (const std::exception&) {
    KORVA_LOG(LogOnError, "Unknown Error");
    return ERR_HWTEST_XMLGENERATION;
  }
}

// Numbers from ID0 on. An empty list counts as passed here, but its zero tests make writeCheck
// report "NA".
Tally writeI2CList(pugi::xml_node check, const std::vector<hwtest::I2CTest>& tests) {
  hwtest::appendI2CTestResults(tests, check, 0);
  return {static_cast<int>(tests.size()), hwtest::allI2CTestsPassed(tests)};
}

// Each of the three parts may be missing for a board, so each attribute has its own replacement
// text and the element is appended in any case.
pugi::xml_node appendBoardElement(pugi::xml_node parent, int board) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  auto facets = getBoardMgr().part<BoardFacetAccess>(board);
  pugi::xml_node element = parent.append_child(fmt::format("BoardId{}", board).c_str());
  // The texts may be temporaries: they live until the end of the statement, and pugixml copies the
  // characters on assignment.
  element.append_attribute("BrdName") = identity ? identity->getDisplayName().c_str() : "";
  element.append_attribute("Slot") = documents ? documents->getSlotNoString().c_str() : "SlotNo Failed";
  element.append_attribute("SerialNumber") = facets ? facets->getSerialNumberFromE2Prom().c_str() : "";
  return element;
}

// Stands in for a check that has no stored document, with the same three attributes a host reads
// from a real one.
void appendPlaceholder(pugi::xml_node parent, const std::string& target, const char* type) {
  pugi::xml_node check = parent.append_child("Check");
  check.append_attribute("Target") = target.c_str();
  check.append_attribute("Type") = type;
  check.append_attribute("Passed") = "Undone";
}

void appendStoredOrPlaceholder(pugi::xml_node parent, int board, int slot, const std::string& target,
                               const char* type) {
  // Three cases matter: no document gives a placeholder, one with a root is copied, and an empty
  // one adds nothing. The last is how a board without CAN tests stays silent after its check.
  std::shared_ptr<CheckDocument> stored = storedCheck(board, slot);
  if (!stored)
    appendPlaceholder(parent, target, type);
  else if (stored->document.document_element())
    parent.append_copy(stored->document.document_element());
}

std::string serialized(const pugi::xml_document& document) { return xpugi::documentToString(document, false); }

// The board element's part: "Passed" of the stored document, or "Undone".
void appendPart(pugi::xml_node board_element, const char* name, int board, int slot) {
  pugi::xml_node part = board_element.append_child(name);
  std::shared_ptr<CheckDocument> stored = storedCheck(board, slot);
  if (!stored) {
    part.append_attribute("Passed") = "Undone";
    return;
  }
  // The root of an empty document is a null handle. pugixml lets attributes be read from it, so
  // "Passed" becomes an empty text and no copy follows.
  pugi::xml_node root = stored->document.document_element();
  part.append_attribute("Passed") = root.attribute("Passed").value();
  if (root) part.append_copy(root);
}

constexpr std::uint32_t kMilliseconds = 0x71003u;

// The remaining duration of the unfinished test cases of the boards: their
// two estimates summed in ms; a duration of another kind leaves 0 without
// unit.
std::string estimatedDuration(const std::vector<RangeCheckCase>& cases, const std::set<int>& boards) {
  VALUEUNIT sum{0.0f, kMilliseconds};
  for (const RangeCheckCase& c : cases) {
    // Cases of boards that were not asked for and cases in a state above 3 do not count, matching
    // the test for `finished` in GetHardwareCheckRange.
    if (boards.count(c.board) == 0 || c.state > 3) continue;
    // Estimates may come in different time units: 250 ms and 1.5 s add up to 1750 ms.
    for (const VALUEUNIT& estimate : c.estimates) sum = addValueUnits(sum, estimate);
  }
  // Only a valid sum is converted. One spoilt by a unit that is no duration is written as it
  // stands.
  if (isValidValueUnit(sum)) sum = convertValueUnit(sum, kMilliseconds);
  std::ostringstream text;
  writeValueUnit(text, sum);
  return text.str();
}

}  // namespace

// Appends a "Check" element to `node` holding what was checked, the time and two temperatures.
// writeCheck calls it before the tests are added, so these nodes come first.
void addCheckResultHeader(int board, pugi::xml_node node, const std::string& target, const std::string& type,
                          const std::string& test) {
  pugi::xml_node check = node.append_child("Check");
  check.append_attribute("Target") = target.c_str();
  check.append_attribute("Type") = type.c_str();
  check.append_attribute("Test") = test.c_str();
  addDateTimeNodes(check);
  const std::string boardTarget = fmt::format("BoardId{}", board);
  for (auto [item, element] : {std::pair{"BaseTemp", "BaseBoardTemp"}, std::pair{"ConTemp", "ConPanelTemp"}}) {
    std::string value;
    // A failed reading does not stop the document; the element then holds "False" in place of a
    // temperature.
    const bool read = InternalGetParamStruct_str(boardTarget, item, value) == ERR_NONE;
    check.append_child(element).text() = read ? value.c_str() : "False";
  }
}

namespace hwcheck {

// `code` selects the side: 0 writes Base, 1 writes Con and 2 writes both. The documents are made
// from the results already in the board's test lists; no test is run here.
int GenerateResultXML_HWCHECK(int board, int, int code) {
  if (code < 0 || code > 2) return ERR_TARGET_UNKNOWN;
  Brd_Test& lists = testListsOf(board);
  if (code == 0 || code == 2) {
    const int result = writeCheck(board, kHwCheckBase, "Base", "HardwareCheck", "I2CCheck", [&](pugi::xml_node check) {
      Tally tally = writeI2CList(check, lists.i2cTestsBase);
      // Command tests continue the numbering of the I2C tests: with two I2C tests these are ID0
      // and ID1, and the first command test is ID2.
      unsigned number = static_cast<unsigned>(lists.i2cTestsBase.size());
      for (const CommandTest& test : lists.commandTests) {
        appendCommandTestResult(check, number++, test);
        // The verdict of the I2C tests is carried on, so one failure of either kind fails the Base
        // document.
        tally.passed = tally.passed && commandTestPassed(test);
        ++tally.tests;
      }
      return tally;
    });
    // With code 2 a failed Base document ends the call, and the Con document keeps its former
    // state.
    if (result != ERR_NONE) return result;
  }
  // The Con document holds I2C tests alone; the command tests belong to Base.
  if (code == 1 || code == 2)
    return writeCheck(board, kHwCheckCon, "Con", "HardwareCheck", "I2CCheck",
                      [&](pugi::xml_node check) { return writeI2CList(check, lists.i2cTestsCon); });
  return ERR_NONE;
}

// Uses the same I2C lists and codes as GenerateResultXML_HWCHECK but writes to slots of its own
// and leaves the command tests out, so neither overwrites the other's result.
int GenerateResultXML_I2C(int board, int, int code) {
  if (code < 0 || code > 2) return ERR_TARGET_UNKNOWN;
  Brd_Test& lists = testListsOf(board);
  if (code == 0 || code == 2) {
    const int result = writeCheck(board, kI2CCheckBase, "Base", "I2CCheck", "I2CCheck",
                                  [&](pugi::xml_node check) { return writeI2CList(check, lists.i2cTestsBase); });
    if (result != ERR_NONE) return result;
  }
  if (code == 1 || code == 2)
    return writeCheck(board, kI2CCheckCon, "Con", "I2CCheck", "I2CCheck",
                      [&](pugi::xml_node check) { return writeI2CList(check, lists.i2cTestsCon); });
  return ERR_NONE;
}

int GenerateResultXML_CAN(int board, int, int code) {
  if (code < 0 || code > 2) return ERR_TARGET_UNKNOWN;
  // The Con side has no CAN document, so its code is accepted and nothing is stored.
  if (code == 1) return ERR_NONE;
  const std::vector<hwtest::CANTest>& tests = testListsOf(board).canTests;
  // Without CAN tests the CAN document is an empty one.
  if (tests.empty()) {
    // Storing an empty document differs from storing none: readers find the slot filled and do not
    // report "Undone", and an older result is replaced.
    storeCheck(board, kCanCheck, std::make_shared<CheckDocument>());
    return ERR_NONE;
  }
  return writeCheck(board, kCanCheck, "Base", "CANCheck", "CANCheck", [&](pugi::xml_node check) {
    hwtest::appendCANTestResults(tests, check, 0);
    return Tally{static_cast<int>(tests.size()), hwtest::allCANTestsPassed(tests)};
  });
}

// Has only a Base document, so code 2, which the other writers take for both sides, is refused as
// well.
int GenerateResultXML_DataTrans(int board, int, int code) {
  if (code != 0) return ERR_TARGET_UNKNOWN;
  std::vector<CommandTest>& tests = testListsOf(board).commandTests;
  return writeCheck(board, kDataTransferCheck, "Base", "DataTransferCheck", "DataTransferCheck",
                    [&](pugi::xml_node check) {
                      Tally tally;
                      const char* names[] = {"BoardRamCheck", "DataTransferCheck"};
                      // The number is tied to the name: DataTransferCheck is ID1 even when the
                      // board defines no BoardRamCheck. With neither defined the tally stays at
                      // zero tests and the document says "NA".
                      for (unsigned number = 0; number < 2; ++number) {
                        const CommandTest* test = findCommandTest(tests, names[number]);
                        if (!test) continue;
                        appendCommandTestResult(check, number, *test);
                        tally.passed = tally.passed && commandTestPassed(*test);
                        ++tally.tests;
                      }
                      return tally;
                    });
}

}  // namespace hwcheck

std::string getBoardCheckResult(int board, int TargetNo, const std::string& Target) {
  return getHardwareCheckPassed(board, TargetNo, Target);
}

// Builds one document over all addressed boards from stored results only. An empty Target selects
// every part; otherwise the beginning of the text decides, whatever its case. `out` is written
// only on success.
int GetHardwareCheck(int BrdNo, int TargetNo, std::string Target, std::string& out) {
  const bool all = Target.empty();
  const bool base = all || beginsNoCase(Target, "Base");
  const bool con = all || beginsNoCase(Target, "Con");
  const bool ai = all || beginsNoCase(Target, "AI");
  // Checked before anything is built, so an unknown target costs no board access.
  if (!base && !con && !ai) return ERR_TARGET_UNKNOWN;
  try {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("HardwareCheck");
    std::string version;
    InternalGetParamStruct_str("driver/api", "version", version);
    root.append_attribute("ApiVersion") = version.c_str();
    std::vector<int32_t> boards;
    expandBoardList(boards, BrdNo, 0);
    for (int board : boards) {
      pugi::xml_node element = appendBoardElement(root, board);
      auto identity = getBoardMgr().part<BoardIdentity>(board);
      element.append_attribute("BaseFirmwareVersion") = identity ? identity->getBaseFirmwareVersionText().c_str() : "";
      auto backends = getBoardMgr().part<BoardBackendAccess>(board);
      // The attribute is left out, not emptied, for a board without access to an MCU.
      if (identity && backends && backends->hasMCUAccess())
        element.append_attribute("MCUFirmwareVersion") = identity->getMCUFirmwareVersionText().c_str();
      element.append_attribute("Passed") = getBoardCheckResult(board, TargetNo, Target).c_str();
      // The definitions decide whether a part appears at all: a board that defines no Base checks
      // gets neither a stored document nor a placeholder for them.
      if (base && definesChecks(board, "./HardwareCheck[@Target='Base']/*[@Type]"))
        appendStoredOrPlaceholder(element, board, kHwCheckBase, "Base", "HardwareCheck");
      if (con && definesChecks(board, "./HardwareCheck[@Target='Con']/*[@Type]"))
        appendStoredOrPlaceholder(element, board, kHwCheckCon, "Con", "HardwareCheck");
      // The CAN document is shown along with Base; a Target beginning with "CAN" is refused above.
      if (base && definesChecks(board, "./HardwareCheck[@Target='CANBase']/*[@Type='CAN']"))
        appendStoredOrPlaceholder(element, board, kCanCheck, "CAN", "HardwareCheck");
      if (ai) {
        std::vector<int32_t> channels;
        // Without a Target the channel number is ignored and all AI channels are listed.
        expandAIChannelList(channels, board, all ? kAllChannels : TargetNo);
        for (int channel : channels)
          appendStoredOrPlaceholder(element, board, kAiCheckFirst + channel, fmt::format("AI{}", channel),
                                    "HardwareCheck");
      }
    }
    out = serialized(document);
    return ERR_NONE;
  } catch (const std::exception&) {
    return ERR_HWTEST_XMLGENERATION;
  }
}

// Unlike GetHardwareCheck this does not consult the board's definitions, so a selected side
// without a stored document shows as "Undone" even if nothing is defined for it.
int GetI2CCheck(int BrdNo, int, std::string Target, std::string& out) {
  const bool base = Target.empty() || beginsNoCase(Target, "Base");
  const bool con = Target.empty() || beginsNoCase(Target, "Con");
  if (!base && !con) return ERR_TARGET_UNKNOWN;
  try {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("I2CCheck");
    std::vector<int32_t> boards;
    expandBoardList(boards, BrdNo, 0);
    for (int board : boards) {
      pugi::xml_node element = appendBoardElement(root, board);
      if (base) appendPart(element, "BaseBoard", board, kI2CCheckBase);
      if (con) appendPart(element, "ConPanel", board, kI2CCheckCon);
    }
    out = serialized(document);
    return ERR_NONE;
  } catch (const std::exception&) {
    return ERR_HWTEST_XMLGENERATION;
  }
}

int GetDataTransferCheck(int BrdNo, int, const std::string& Target, std::string& out) {
  // There is one side only, and it has to be named.
  if (!beginsNoCase(Target, "Base")) return ERR_TARGET_UNKNOWN;
  try {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("DataTransferCheck");
    std::vector<int32_t> boards;
    expandBoardList(boards, BrdNo, 0);
    for (int board : boards) {
      pugi::xml_node element = appendBoardElement(root, board);
      std::shared_ptr<CheckDocument> stored = storedCheck(board, kDataTransferCheck);
      if (stored) {
        // "Passed" is repeated on the board element, so a host can read the verdict without going
        // into the copied "Check".
        pugi::xml_node check = stored->document.document_element();
        element.append_attribute("Passed") = check.attribute("Passed").value();
        if (check) element.append_copy(check);
      } else {
        element.append_attribute("Passed") = "Undone";
        appendPlaceholder(element, "Base", "DataTransferCheck");
      }
    }
    out = serialized(document);
    return ERR_NONE;
  } catch (const std::exception&) {
    return ERR_HWTEST_XMLGENERATION;
  }
}

int GetCANCheck(int BrdNo, int, std::string Target, std::string& out) {
  const int code = getTargetCode(Target);
  // Accepts the two codes for which GenerateResultXML_CAN stores a document.
  if (code != 0 && code != 2) return ERR_TARGET_UNKNOWN;
  try {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("CANCheck");
    std::vector<int32_t> boards;
    expandBoardList(boards, BrdNo, 0);
    // A board checked without CAN tests has an empty document, so its "BaseBoard" gets an empty
    // "Passed" and no "Check" below it.
    for (int board : boards) appendPart(appendBoardElement(root, board), "BaseBoard", board, kCanCheck);
    out = serialized(document);
    return ERR_NONE;
  } catch (const std::exception&) {
    return ERR_HWTEST_XMLGENERATION;
  }
}

std::string getRangeCheckBoardResult(int board, int TargetNo) {
  std::vector<int32_t> channels;
  expandAIChannelList(channels, board, TargetNo);
  std::vector<std::string> texts;
  for (int channel : channels) {
    std::shared_ptr<CheckDocument> stored = storedRangeCheck(board, channel);
    // A missing document and one without a root are treated alike here: both make the channel
    // "Undone".
    pugi::xml_node root = stored ? stored->document.document_element() : pugi::xml_node();
    texts.emplace_back(root ? root.attribute("Passed").value() : "Undone");
  }
  // No channels at all gives "NA", which keeps it apart from channels still to be checked.
  return texts.empty() ? "NA" : getOverallResult(texts);
}

// Reports progress while addressed test cases are unfinished, and the stored results afterwards. A
// host can call it repeatedly and tell the two apart by the "EstDuration" attribute.
int GetHardwareCheckRange(int BrdNo, int TargetNo, std::string Target, std::string& out) {
  std::shared_ptr<IfSelfTestAI> executors;
  const int found = korva_seams::selfTestAIExecutors(executors);
  // An error from the seam is passed on unchanged; success with a null pointer is handled
  // separately below.
  if (found != ERR_NONE) return found;
  if (!executors) {
    KORVA_LOG(LogOnError, "Singleton not instantiated");
    return ERR_INTERNAL_EXCEPTION;
  }
  std::vector<int32_t> boards;
  expandBoardList(boards, BrdNo, 0);
  const std::set<int> addressed(boards.begin(), boards.end());
  // The list is fetched once, so the decision below and the estimate rest on the same states.
  const std::vector<RangeCheckCase> cases = executors->rangeCheckCases();
  // States below 4 are unfinished. Without any case for the addressed boards this is true, so a
  // call before any range check lists the boards with placeholders.
  const bool finished = std::none_of(cases.begin(), cases.end(), [&](const RangeCheckCase& c) {
    return addressed.count(c.board) != 0 && c.state < 4;
  });
  try {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("HardwareCheckRange");
    if (!finished) {
      // The board elements are left out until all addressed boards are done, so one running board
      // also holds back the results of the others.
      root.append_attribute("EstDuration") = estimatedDuration(cases, addressed).c_str();
    } else {
      for (int board : boards) {
        pugi::xml_node element = appendBoardElement(root, board);
        element.append_attribute("Passed") = getRangeCheckBoardResult(board, TargetNo).c_str();
        std::vector<int32_t> channels;
        expandAIChannelList(channels, board, Target.empty() ? kAllChannels : TargetNo);
        for (int channel : channels) {
          std::shared_ptr<CheckDocument> stored = storedRangeCheck(board, channel);
          if (!stored)
            appendPlaceholder(element, fmt::format("AI{}", channel), "HardwareCheckRange");
          else if (stored->document.document_element())
            element.append_copy(stored->document.document_element());
        }
      }
    }
    out = serialized(document);
    return ERR_NONE;
  } catch (const std::exception&) {
    return ERR_HWTEST_XMLGENERATION;
  }
}

int getHardwareCheckRangeResult(int BrdNo, int TargetNo, const std::string& Target, std::string& out) {
  return GetHardwareCheckRange(BrdNo, TargetNo, Target, out);
}
