// The test lists: reading a board channel's test cases and rules from its
// definition element, and the queries the executors run on them.
#include <algorithm>
#include <exception>

#include "DefinitionNumbers.h"
#include "SelfTestTestList.h"
#include "ValueText.h"
#include "xpugi/element.h"
#include "xpugi/text.h"

namespace {

// Builds the outer key of the nested setup rule map. Rules for board 3, channel 7 sit under "B3"
// and then "C7", so each lookup has to go through these two helpers.
std::string boardKey(int board) { return "B" + std::to_string(board); }
std::string channelKey(int channel) { return "C" + std::to_string(channel); }

// The set value of a checkpoint and whether its tests apply: a range among
// `ranges` (any range when there are none), or an excitation.
bool checkpointSetValue(const pugi::xml_node& checkpoint, const std::vector<VALUEUNIT>& ranges, std::string& text) {
  // A checkpoint that carries no attributes has no set value and is skipped.
  if (!checkpoint.first_attribute()) return false;
  const pugi::xml_attribute unit = checkpoint.attribute("Unit");
  if (const pugi::xml_attribute range = checkpoint.attribute("Range")) {
    if (!unit) return false;
    // Number and unit are joined without a space: Range "10" with Unit "V" gives "10V". The text
    // is filled in before the range filter runs, so it means something only when the function
    // returns true.
    text = xpugi::getValue(range) + xpugi::getValue(unit);
    if (ranges.empty()) return true;
    const VALUEUNIT parsed = parseValueUnit(text.c_str());
    for (const VALUEUNIT& allowed : ranges)
      if (valueUnitEqual(allowed, parsed)) return true;
    return false;
  }
  // Reached only without a Range attribute. The allowed ranges do not restrict excitation
  // checkpoints.
  const pugi::xml_attribute excitation = checkpoint.attribute("Excitation");
  if (!excitation || !unit) return false;
  text = xpugi::getValue(excitation) + xpugi::getValue(unit);
  return true;
}

}  // namespace

// Returns 0 on success, 1 for an unsupported format version and 2 for an unusable definition. Both
// containers are copied up front and moved back on failure, so earlier channels survive a bad one.
// Test pointers taken from the queries must not be kept across a call: new tests may move the
// elements, and a rollback replaces them with the copies.
template <class TestT>
int SelfTestTestList<TestT>::read(int board, int channel, const pugi::xml_node& definition, int formatVersion,
                                  const std::vector<VALUEUNIT>& ranges) {
  if (formatVersion != 2) return 1;
  auto testsBefore = tests;
  auto rulesBefore = setupRules;
  int result = 2;
  try {
    result = checkDefinition(xpugi::toElement(definition), formatVersion);
    // The relative path "Setting" matches direct children only, so a Setting nested inside a test
    // element is not taken as a channel rule.
    if (result == 0) result = addChannelSettings(board, channel, definition.select_nodes("Setting"));
    if (result == 0)
      result = addCheckpointTests(board, channel, formatVersion, definition.select_nodes("Checkpoint"), ranges);
  } catch (const std::exception&) {
    // A channel is read whole or not at all.
    result = 2;
  }
  // Restoring the rules also removes the empty list that getSetupRules may have created for this
  // channel.
  if (result != 0) {
    tests = std::move(testsBefore);
    setupRules = std::move(rulesBefore);
  }
  return result;
}

// Name and Target are compared case-sensitively, and a missing Target reads as empty text and
// fails. Version has to be a whole number: with formatVersion 2, "2" and "+2" pass, while "2.0"
// and a missing attribute give 2.
template <class TestT>
int SelfTestTestList<TestT>::checkDefinitionNamed(const pugi::xml_node& element, const char* name, int formatVersion,
                                                  bool withTarget) {
  if (std::string_view(element.name()) != name || !element.first_attribute()) return 2;
  if (withTarget && std::string_view(element.attribute("Target").value()) != "AI") return 2;
  const pugi::xml_attribute version = element.attribute("Version");
  int number = 0;
  return version && parseWholeNumber(version.value(), number) && number == formatVersion ? 0 : 2;
}

// The first unreadable rule ends the loop. Rules appended before it stay in the list until the
// rollback in read removes them.
template <class TestT>
int SelfTestTestList<TestT>::addChannelSettings(int board, int channel, const pugi::xpath_node_set& settings) {
  HWChecksAITestSetupRuleList& rules = getSetupRules(board, channel);
  for (const pugi::xpath_node& setting : settings)
    if (appendSetupRuleFromNode(setting.node(), rules) != 0) return 2;
  return 0;
}

// Unlike a bad Setting, a test that cannot be read does not fail the channel. It is left out, the
// remaining ones are still added, and the result is 0 even if none qualified.
template <class TestT>
int SelfTestTestList<TestT>::addCheckpointTests(int board, int channel, int formatVersion,
                                                const pugi::xpath_node_set& checkpoints,
                                                const std::vector<VALUEUNIT>& ranges) {
  for (const pugi::xpath_node& found : checkpoints) {
    std::string setValue;
    if (!checkpointSetValue(found.node(), ranges, setValue)) continue;
    for (const pugi::xml_node& child : found.node().children()) {
      if (child.type() != pugi::node_element) continue;
      TestT test(formatVersion, board, channel);
      // The set value has to go in before readDefinition, which puts it into the range rule and,
      // for composite limits, takes the relative part from it.
      if (test.parseValue(setValue) == 0 && test.readDefinition(child) == 0) tests.push_back(std::move(test));
    }
  }
  return 0;
}

// Pointers obtained earlier from the queries or from getBoardAcqSettings are invalid after this.
template <class TestT>
void SelfTestTestList<TestT>::clear() {
  tests.clear();
  setupRules.clear();
  boardAcqSettings.clear();
}

// Shared by the test queries. The result holds non-owning pointers into `tests`, in list order,
// and they stay usable only until tests are added or the list is cleared or rolled back.
template <class TestT>
template <class Keep>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::collect(Keep keep) {
  hwctestptrvec_t found;
  for (TestT& test : tests)
    if (keep(test)) found.push_back(&test);
  return found;
}

// The board list acts as a set: a board named twice does not return its tests twice, and an empty
// list matches nothing.
template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getTestsOfBoards(
    const std::vector<int>& boards) {
  return collect([&](const TestT& t) { return std::find(boards.begin(), boards.end(), t.board) != boards.end(); });
}

template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getTestsOfBoard(int board) {
  return collect([&](const TestT& t) { return t.board == board; });
}

// The state is checked at the time of the call. A test that leaves pending later stays in a vector
// already returned.
template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getPendingTestsOfBoards(
    const std::vector<int>& boards) {
  return collect([&](const TestT& t) {
    return t.state == kStatePending && std::find(boards.begin(), boards.end(), t.board) != boards.end();
  });
}

template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getPendingTestsOfBoard(int board) {
  return collect([&](const TestT& t) { return t.state == kStatePending && t.board == board; });
}

// Yields at most one test, the first in list order. With three pending matches, the second is
// returned only once the first has left the pending state.
template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getPendingTestOfBoard(int board,
                                                                                                 int operation) {
  hwctestptrvec_t found =
      collect([&](const TestT& t) { return t.state == kStatePending && t.board == board && t.operation == operation; });
  if (found.size() > 1) found.resize(1);
  return found;
}

template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getTestsOfChannel(int board, int channel) {
  return collect([&](const TestT& t) { return t.board == board && t.channel == channel; });
}

// The phase is the test's operation, such as measuring or calculating; the state is not
// considered.
template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getTestsOfChannelInPhase(int board,
                                                                                                    int channel,
                                                                                                    int operation) {
  return collect([&](const TestT& t) { return t.board == board && t.channel == channel && t.operation == operation; });
}

template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getPendingTestsOfChannel(int board,
                                                                                                    int channel) {
  return collect([&](const TestT& t) { return t.state == kStatePending && t.board == board && t.channel == channel; });
}

template <class TestT>
typename SelfTestTestList<TestT>::hwctestptrvec_t SelfTestTestList<TestT>::getRunningTestsOfChannel(int board,
                                                                                                    int channel) {
  return collect([&](const TestT& t) { return t.state == kStateRunning && t.board == board && t.channel == channel; });
}

template <class TestT>
bool SelfTestTestList<TestT>::setFinalStateOfChannel(int board, int channel, int state) {
  bool all = true;
  // setFinalState stands left of && so that it runs for every test, even after one has returned
  // false. Swapping the operands would leave later tests without their final state. A channel
  // without tests gives true.
  for (TestT* test : getTestsOfChannel(board, channel)) all = test->setFinalState(state, -1) && all;
  return all;
}

template <class TestT>
bool SelfTestTestList<TestT>::setFinalStateOfBoard(int board, int state) {
  bool all = true;
  for (TestT* test : getTestsOfBoard(board)) all = test->setFinalState(state, -1) && all;
  return all;
}

// Creates an empty list on first access, so asking for an unknown channel adds an entry instead of
// failing.
template <class TestT>
HWChecksAITestSetupRuleList& SelfTestTestList<TestT>::getSetupRules(int board, int channel) {
  return setupRules[boardKey(board)][channelKey(channel)];
}

template <class TestT>
void SelfTestTestList<TestT>::setBoardAcqSettings(int board, int blockSize, float sampleRate) {
  boardAcqSettings[board] = BoardAcqSettings{blockSize, sampleRate};
}

// Returns null for a board whose settings were not set. The pointer refers to the stored entry, so
// a later setBoardAcqSettings for the same board shows through it.
template <class TestT>
const BoardAcqSettings* SelfTestTestList<TestT>::getBoardAcqSettings(int board) const {
  const auto found = boardAcqSettings.find(board);
  return found == boardAcqSettings.end() ? nullptr : &found->second;
}

// The member bodies live in this source file, so other sources can link only against the types
// instantiated here. A further test type needs its own line.
template class SelfTestTestList<HWChecksAITestTest>;
template class SelfTestTestList<ModeChecksAITestTest>;

int HWChecksAITestList::checkDefinition(const pugi::xml_node& element, int formatVersion) const {
  return checkDefinitionNamed(element, "HardwareCheck", formatVersion);
}

// The expected element name comes from the object, so definitionName has to be filled in before
// read is called.
int ModeChecksAITestList::checkDefinition(const pugi::xml_node& element, int formatVersion) const {
  return checkDefinitionNamed(element, definitionName.c_str(), formatVersion);
}
