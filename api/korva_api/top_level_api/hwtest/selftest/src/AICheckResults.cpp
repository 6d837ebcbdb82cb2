// The AI hardware checks' board temperatures, calculated test cases and
// result documents.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardTemperatures.h"
#include "ErrorMerge.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "SelfTestAI.h"
#include "TraceResultLog.h"
#include "XMLResults.h"
#include "vmpxi_api_codes.h"

namespace {

// Turns a board's test list into calculated results, final states and one XML document per AI
// channel. Temperatures are kept as text in one map keyed by board and name, from which both the
// limit decision and the documents read, so getBoardTemperatures has to run before either.
// performcalctests must work off the pending Calc cases before storeResults runs, because building
// a document ends every case still open as SetupError. storeResults then goes channel by channel:
// the document builder groups the cases by kind and set value, and the finished document goes into
// the store of the check that ran.
constexpr int kArchetype4130LV = 1;
constexpr std::uint32_t kResultVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kPercent = makeUnitCode(UNITKIND_PERCENTAGE, 0);
constexpr const char* kUnread = kTemperatureUnread;

struct CalcRow {
  VALUEUNIT value;
  const char* first;
  const char* second;
};
// The set value picks the row, unit included, and the row names the two entries evaluateCalcTest
// looks up: a 10 V case needs "D0.02" and "A1_B5". A set value without a row can't be calculated.
constexpr CalcRow kCalcRangeTable[] = {
    {{100.0f, kResultVolt}, "D0.02", "A1_B1"},
    {{50.0f, kResultVolt}, "D0.02", "A1_B2"},
    {{10.0f, kResultVolt}, "D0.02", "A1_B5"},
};

bool isAdc(int kind) { return kind == kHwGain || kind == kHwOffset; }
bool isExcitationKind(int kind) { return kind == kHwExcitationVoltage || kind == kHwExcitationCurrent; }

// Null stands for a kind without an element of its own, such as line resistance;
// buildAICheckResultXML opens no group for those kinds either.
const char* memberElementName(int kind) {
  switch (kind) {
    case kHwGain:
      return "Gain";
    case kHwOffset:
      return "Offset";
    case kHwExcitationVoltage:
      return "ExcitationVoltage";
    case kHwExcitationCurrent:
      return "ExcitationVoltage-Current";
    case kHwIEPEBias:
      return "IEPEBias";
    case kHwOpenInputOffset:
      return "OpenInputOffset";
    default:
      return nullptr;
  }
}

// Gain and offset share a group, as do excitation voltage and current. For any other lead this
// accepts every kind, and the caller's `single` test narrows it down to the lead alone.
bool memberOfGroup(int leadKind, int kind) {
  if (isAdc(leadKind)) return isAdc(kind);
  if (isExcitationKind(leadKind)) return isExcitationKind(kind);
  return true;
}

void appendMember(pugi::xml_node group, const HWChecksAITestTest& member, const char* name) {
  pugi::xml_node element = group.append_child(name);
  // The temporary text lives until the end of the full expression and pugixml copies it, so
  // passing c_str() is sound here; a pointer kept for a later statement would dangle.
  element.append_attribute("Limit") = member.Limit.Unit == UNIT_NONE ? "NA" : valueUnitToText(member.Limit).c_str();
  element.append_attribute("RawMeas") = valueUnitToText(member.rawValue).c_str();
  if (member.kind == kHwGain) {
    element.append_attribute("OffsetCorrected") = valueUnitToText(member.offsetValue).c_str();
    element.append_attribute("RefValRaw") = valueUnitToText(member.referenceValue).c_str();
  } else {
    // Only a gain is judged against a measured reference; the other kinds report a fixed 0 V so
    // that the attribute is present in each member.
    element.append_attribute("RefValRaw") = valueUnitToText(VALUEUNIT{0.0f, kResultVolt}).c_str();
  }
  element.append_attribute("Unit") = unitName(member.resultValue.Unit);
  element.text() = valueUnitToText(member.resultValue).c_str();
}

// The group of the lead at `leadAt`: its members' elements, and for an ADC
// group a "Gain" and an "Offset" in any case. The group's highest state.
int writeTestGroupResults(std::size_t leadAt, const std::vector<HWChecksAITestTest*>& tests, pugi::xml_node group) {
  const HWChecksAITestTest& lead = *tests[leadAt];
  // These two kinds are never merged: each case leads a group of its own, even when several have
  // the same set value.
  const bool single = lead.kind == kHwIEPEBias || lead.kind == kHwOpenInputOffset;
  int highest = kStateNone;
  bool gain = false, offset = false;
  // Starting at the lead loses no member, since the caller opens a shared group at the first case
  // with its set value.
  for (std::size_t i = leadAt; i < tests.size(); ++i) {
    const HWChecksAITestTest& member = *tests[i];
    if (valueUnitNotEqual(member.setValue, lead.setValue) || !memberOfGroup(lead.kind, member.kind)) continue;
    if (single && member.kind != lead.kind) continue;
    highest = std::max(highest, member.state);
    if (const char* name = memberElementName(member.kind)) {
      appendMember(group, member, name);
      gain = gain || member.kind == kHwGain;
      offset = offset || member.kind == kHwOffset;
    }
    if (single) break;
  }
  if (isAdc(lead.kind)) {
    if (!gain) group.append_child("Gain").text() = "NA";
    if (!offset) group.append_child("Offset").text() = "NA";
  }
  return highest;
}

}  // namespace

std::string SelfTestAI::readTemperature(int board, const char* name) const {
  // The key must be built exactly as in storeTemperature, for example "BoardId2_BaseTemp". A
  // reading never stored gives the unread text, not an empty string.
  const auto it = temperatures.find(fmt::format("BoardId{}_{}", board, name));
  return it == temperatures.end() ? kUnread : it->second;
}

void SelfTestAI::storeTemperature(int board, const std::string& name, const std::string& value) {
  temperatures[fmt::format("BoardId{}_{}", board, name)] = value;
}

int SelfTestAI::getBoardTemperatures(int board) {
  return readBoardTemperatures(
      board, [this](int b, const char* name, const std::string& text) { storeTemperature(b, name, text); });
}

bool SelfTestAI::checkAiTestLimitUpdate(int board) const {
  // Compares the base board with the calibration temperature; the connector reading "ConTemp"
  // plays no part.
  return temperaturesCallForWiderLimits(readBaseTemp(board), readCalTemp(board));
}

int evaluateCalcTest(SelfMeasTestTest& test, const CalcValues& values) {
  const CalcRow* row = std::find_if(std::begin(kCalcRangeTable), std::end(kCalcRangeTable),
                                    [&](const CalcRow& r) { return valueUnitEqual(test.setValue, r.value); });
  // Checked before the values, so a set value outside the table ends False even when the board
  // offers no values at all.
  if (row == std::end(kCalcRangeTable)) {
    test.setFinalState(kStateFalse, -1);
    return ERR_NONE;
  }
  const auto first = values.find(row->first);
  const auto second = values.find(row->second);
  // Without both values there is nothing to judge: a factor of 0 would
  // report a -100 % gain error the board never had.
  if (first == values.end() || second == values.end()) {
    test.setFinalState(kStateNA, -1);
    return ERR_NONE;
  }
  // With 0.1 and 0.2 this gives 1.002 x 1.001 - 1 = 0.003002. The difference of two numbers close
  // to 1 is formed in double and narrowed to float only afterwards.
  const double ratio = (second->second + 100.0) / 100.0 * ((first->second + 100.0) / 100.0) - 1.0;
  test.setMeasuredValue(VALUEUNIT{static_cast<float>(ratio), kPercent});
  return ERR_NONE;
}

int SelfTestAI::getCalcValues(int, int, CalcValues& values) {
  // The 4130 LV keeps no calculation values of its own: its Calc cases
  // then read "NA".
  values.clear();
  return ERR_NONE;
}

int SelfTestAI::performcalctests(int boardno) {
  const auto identity = getBoardMgr().isValidBoard(boardno) ? getBoardMgr().part<BoardIdentity>(boardno) : nullptr;
  // An unknown board gets archetype 0, which takes the error path below: its Calc cases still end
  // instead of staying pending.
  const int archetype = identity ? identity->getArchetype() : 0;
  int result = ERR_NONE;
  for (;;) {
    // The list is searched again on each pass; the loop ends because each pass takes one case out
    // of Pending.
    const auto pending = testList.getPendingTestOfBoard(boardno, kOperationCalc);
    if (pending.empty()) return result;
    HWChecksAITestTest& test = *pending.front();
    CalcValues values;
    int rc = archetype == kArchetype4130LV ? getCalcValues(boardno, test.channel, values) : ERR_INTERNAL_ERROR;
    if (rc == ERR_NONE) rc = evaluateCalcTest(test, values);
    // Overwritten on each pass, so an earlier case's error shows only in the log once a later case
    // succeeds.
    result = korva_trace::logResult(rc);
    // Every pass must end its case, or the next would find it again.
    if (test.isPending()) test.setFinalState(kStateSetupError, -1);
  }
}

int finishOpenTests(const std::vector<HWChecksAITestTest*>& tests, int errorValue) {
  int highest = kStateNone;
  for (HWChecksAITestTest* test : tests) {
    // Covers states 0 to 3, so a case that was never started ends here too. States 4 and above
    // keep their result and error value.
    if (test->state <= kStateRunning) test->setFinalState(kStateSetupError, errorValue);
    // The numeric order of the states serves as severity: 4 (True), 6 (OverLimit) and a 3 just
    // turned into 10 give 10, and a single False (11) outranks all others.
    highest = std::max(highest, test->state);
  }
  return highest;
}

pugi::xml_node appendCheckElement(pugi::xml_document& document, int channel, const char* type, const char* test,
                                  const std::string& passed, const std::string& baseTemp, const std::string& conTemp) {
  pugi::xml_node root = document.append_child("Check");
  root.append_attribute("Target") = fmt::format("AI{}", channel).c_str();
  root.append_attribute("Type") = type;
  root.append_attribute("Test") = test;
  root.append_attribute("Passed") = passed.c_str();
  addDateTimeNodes(root);
  root.append_child("BaseBoardTemp").text() = baseTemp.c_str();
  root.append_child("ConPanelTemp").text() = conTemp.c_str();
  // The node is only a handle into the document and is valid no longer than the document itself.
  return root;
}

std::shared_ptr<pugi::xml_document> buildAICheckResultXML(int, int channel, int errorValue,
                                                          const std::vector<HWChecksAITestTest*>& tests,
                                                          const std::string& baseTemp, const std::string& conTemp) {
  // Runs before the try block and before any state is written: the cases end even if building
  // fails, and the texts below show final states only.
  const int highest = finishOpenTests(tests, errorValue);
  try {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = appendCheckElement(*document, channel, "HardwareCheck", "AICheck",
                                             tests.empty() ? "NA" : TestStateAsString(highest), baseTemp, conTemp);
    std::vector<VALUEUNIT> adc, excitation;
    int k = 0;
    for (std::size_t i = 0; i < tests.size(); ++i) {
      const HWChecksAITestTest& test = *tests[i];
      pugi::xml_node group;
      // Answers whether the set value already has a group and records it if not. ADC and
      // excitation keep separate lists, so a 10 V range doesn't suppress a 10 V excitation.
      const auto seen = [&](std::vector<VALUEUNIT>& list) {
        if (std::any_of(list.begin(), list.end(), [&](const VALUEUNIT& v) { return valueUnitEqual(v, test.setValue); }))
          return true;
        list.push_back(test.setValue);
        return false;
      };
      const auto open = [&](const char* device, bool withRange) {
        // The number advances only when a group is opened: Gain 10 V, Offset 10 V, Gain 5 V give
        // ID0 with two members and ID1.
        group = root.append_child(fmt::format("ID{}", k++).c_str());
        group.append_attribute("Device") = device;
        if (withRange) group.append_attribute("Range") = test.setValueText.c_str();
      };
      if (isAdc(test.kind)) {
        if (seen(adc)) continue;
        open("ADC", true);
      } else if (isExcitationKind(test.kind)) {
        if (seen(excitation)) continue;
        open("Excitation", true);
      } else if (test.kind == kHwIEPEBias) {
        open("IEPEBias", false);
      } else if (test.kind == kHwOpenInputOffset) {
        open("Flux", true);
      } else {
        // Such a case gets no group, but its state has already counted towards the "Passed" of the
        // root element.
        continue;
      }
      const int g = writeTestGroupResults(i, tests, group);
      group.append_attribute("Passed") = TestStateAsString(g).c_str();
      // Taken from the lead alone; an error of another member shows only through the group's
      // state. 0 and -1 mean that there is no code to report.
      const int error = test.getErrorValue();
      if (error != -1 && error != 0) group.append_attribute("TestErrorCode") = getErrorConstantText(error);
    }
    return document;
  } catch (const std::exception&) {
    return nullptr;
  }
}

int SelfTestAI::storeResults(int board, AICheckStore store, int errorValue) {
  const auto documents = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardDocuments>(board) : nullptr;
  const auto facets = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardFacetAccess>(board) : nullptr;
  if (!documents || !facets) return ERR_NONE;
  const std::string base = readBaseTemp(board), con = readConTemp(board);
  HWCheckResultSet& set = store == AICheckStore::Channel ? facets->getHWCheckResults() : facets->getHWCheckAIResults();
  const int count = documents->getAIChannelCount();
  for (int channel = 0; channel < count; ++channel) {
    const std::shared_ptr<pugi::xml_document> built =
        buildAICheckResultXML(board, channel, errorValue, testList.getTestsOfChannel(board, channel), base, con);
    // Skipped only after the build, because the build is what ends the channel's open cases;
    // leaving the loop earlier would keep those of higher channels unfinished.
    if (channel >= kChannelResultSlots) continue;
    auto stored = std::make_shared<CheckDocument>();
    // After a failed build the slot still receives a new, empty document, so the result of an
    // earlier run doesn't remain there as if it were current.
    if (built) stored->document.reset(*built);
    set.slots.at(static_cast<std::size_t>(kAiCheckFirstSlot + channel)) = std::move(stored);
  }
  return ERR_NONE;
}

int SelfTestAI::storeChannelCheckResults(int board, int errorValue) {
  return storeResults(board, AICheckStore::Channel, errorValue);
}
int SelfTestAI::storeRangeCheckResults(int board, int errorValue) {
  return storeResults(board, AICheckStore::Range, errorValue);
}
