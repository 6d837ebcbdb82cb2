// The CAN check: a named sequence of CAN steps on one channel, the loopback
// test and the transceiver test.
#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "CommandCodes.h"
#include "HardwareChecksCommon.h"
#include "WaitClock.h"
#include "vmpxi_api.h"

namespace hwtest {
namespace {

// Runs a board's CAN checks and reports their outcome. A CANTest is built from an XML node for one
// channel and holds the steps of that check; execute runs them in order, stops at the first one
// that does not end with ERR_NONE, and combine folds the step results into CANTest_result. The
// report and the overall verdict read only that value, so execute has to run before them. A step
// chooses the loopback or the transceiver test by its name, and both reach the board through the
// CheckCalls object passed in.
bool equalNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Joins the text found at any depth below the node, then cuts white space from the end only;
// leading white space stays in the name. The cast to unsigned char is needed because isspace is
// undefined for negative char values.
std::string trimmedText(const pugi::xml_node& node) {
  std::string text;
  for (const pugi::xpath_node& piece : node.select_nodes(".//text()")) text += piece.node().value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

constexpr char kLoopbackData[] = "12345678";
constexpr int kAttempts = 3;
// Four polls with a 50 ms pause before each read give a frame up to 200 ms to come back.
constexpr int kPolls = 4;
constexpr std::uint32_t kPollPauseMs = 50;
constexpr int kReceiveCapacity = 100;

// The error code of one loopback attempt: every failing call's code
// replaces it and is logged; warnings are dropped.
struct AttemptCode {
  // A later success does not clear the code, so one failing call is enough to fail the whole
  // attempt.
  int code = ERR_NONE;
  void merge(int result) {
    if (result <= 0) return;
    code = result;
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(result));
  }
};

BOARD_CAN_FRAME loopbackFrame(int channel, int k) {
  // The zeroed frame leaves Extended and Remote at 0, which isLoopbackFrame demands of the frames
  // that come back.
  BOARD_CAN_FRAME frame{};
  frame.Port = static_cast<std::uint8_t>(channel);
  frame.Id = kLoopbackFirstId + static_cast<std::uint32_t>(k);
  frame.DataLength = 8;
  // Copies the eight characters without the terminating zero, matching DataLength.
  std::memcpy(frame.Data, kLoopbackData, 8);
  return frame;
}

// A received frame counts only when it is one of the test's own: on the
// channel, with a sent identifier and the sent data. Frames of other
// channels or of a live bus prove nothing.
bool isLoopbackFrame(const BOARD_CAN_FRAME& frame, int channel) {
  // Accepts the whole range of sent identifiers, not just the latest one, so a frame that arrives
  // during the wait for a later one still counts.
  return frame.Port == channel && frame.Extended == 0 && frame.Remote == 0 && frame.Id >= kLoopbackFirstId &&
         frame.Id < kLoopbackFirstId + kLoopbackFrames && frame.DataLength == 8 &&
         std::memcmp(frame.Data, kLoopbackData, 8) == 0;
}

// Rows are written from top to bottom. Those that switch off a whole group stand before the
// BoardCNT0 rows, since a later group row would switch the counter off again.
struct PropertyRow {
  const char* target;  // "AcqProp" etc.; null: the channel
  const char* item;
  const char* value;
};
// The loopback acquisition: only board counter 0, counting the acquisition
// clock, and the tested channel in loopback with termination.
constexpr PropertyRow kLoopbackRows[] = {
    {"AcqProp", "SampleRate", "50000"}, {"AcqProp", "OperationMode", "Slave"}, {"AcqProp", "ExtTrigger", "False"},
    {"AcqProp", "ExtClk", "False"},     {"AcqProp", "OverSampling", "Off"},    {"AI0", "Mode", "CAN"},
    {"AIALL", "Used", "False"},         {"CNTALL", "Used", "False"},           {"CNTALL", "UsedSub", "False"},
    {"DISCRETALL", "Used", "False"},    {"BoardCNTALL", "Used", "False"},      {"BoardCNTALL", "UsedSub", "False"},
    {"BoardCNT0", "Used", "True"},      {"BoardCNT0", "Mode", "Events"},       {"BoardCNT0", "Source_A", "ACQ_CLK"},
    {"BoardCNT0", "Filter_A", "0.5"},   {"BoardCNT0", "Reset", "OnReStart"},   {nullptr, "SyncCounter", "10 MHzCount"},
    {nullptr, "Termination", "True"},   {nullptr, "BaudRate", "500000"},       {nullptr, "Used", "True"},
    {nullptr, "Loopback", "True"},      {nullptr, "ListenOnly", "False"},
};
// The channel mode of AI0 is set for boards whose CAN runs through it; the
// others refuse it, which does not matter.
constexpr std::size_t kIgnoredRow = 5;

}  // namespace

CANTestStep::CANTestStep(const pugi::xml_node& node, int channel) : m_can_chan(channel) {
  // A missing attribute gives an empty name here; the step is then refused in execute, not during
  // construction.
  CANStep_test = node.attribute("Test").value();
  if (equalNoCase(CANStep_test, "CAN_TransceiverCommunication"))
    CANStep_expected_response = node.attribute("ExpectedTransceiverResponse").value();
}

void CANTestStep::execute(int board_no, CheckCalls& calls) {
  if (equalNoCase(CANStep_test, "CAN_Loopback")) {
    CANStep_result = test_CANLoopback(board_no, calls);
  } else if (equalNoCase(CANStep_test, "CAN_TransceiverCommunication")) {
    CANStep_result = test_CANTransceiverCommunication(board_no, calls);
  } else {
    KORVA_LOG(LogOnError, "Unknown CAN test '{}'", CANStep_test);
    // An unknown name counts as a failed step, so a misspelt definition cannot pass and it ends
    // the sequence.
    CANStep_result = ERR_INTERNAL_ERROR;
  }
}

// Makes up to three attempts and returns at the first good one. Each attempt configures the board
// anew, sends the frames one by one and shuts everything down before it is judged. If none
// succeeds, the caller gets the result of the last attempt.
int CANTestStep::test_CANLoopback(int board_no, CheckCalls& calls) {
  const std::string board = fmt::format("BoardId{:02}", board_no);
  const std::string channel = fmt::format("{}/CAN{}", board, m_can_chan);
  int result = ERR_HW_TEST;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    AttemptCode error;
    std::int32_t state = 0;
    error.merge(calls.getI32(board_no, CMD_ACQ_STATE, &state));
    // A running acquisition is left alone: the attempt ends before the reset and touches no
    // setting.
    if (state != 0) {
      error.merge(ERR_DAQ_ALREADY_STARTED);
      result = ERR_DAQ_ALREADY_STARTED;
      continue;
    }
    error.merge(calls.setI32(board_no, CMD_RESET_BOARD, 0));
    // 200 blocks of 500 scans hold 100000 scans, which is two seconds at the 50000 sample rate set
    // below.
    error.merge(calls.setI32(board_no, CMD_BUFFER_BLOCK_SIZE, 500));
    error.merge(calls.setI32(board_no, CMD_BUFFER_BLOCK_COUNT, 200));
    for (std::size_t i = 0; i < std::size(kLoopbackRows); ++i) {
      const PropertyRow& row = kLoopbackRows[i];
      const std::string target = row.target ? board + "/" + row.target : channel;
      const int set = calls.setText(target, row.item, row.value);
      // The index is a position in kLoopbackRows, now the AI0 row. Inserting or removing a row
      // before it means changing kIgnoredRow too, or another row's failure would be dropped.
      if (i != kIgnoredRow) error.merge(set);
    }
    // The settings are written before the CAN side is opened and the parameters are updated; the
    // channel is started before the acquisition. A failure along the way does not leave the
    // attempt, so the stop and close calls below are still reached.
    error.merge(calls.openCAN(board_no));
    error.merge(calls.setI32(board_no, CMD_UPDATE_PARAM_ALL, 0));
    error.merge(calls.startCAN(board_no, m_can_chan));
    error.merge(calls.setI32(board_no, CMD_START_ACQUISITION, 0));
    int received = 0;
    std::vector<BOARD_CAN_FRAME> buffer(kReceiveCapacity);
    for (int k = 0; k < kLoopbackFrames; ++k) {
      // Clears frames left from the previous round, so they cannot be counted a second time.
      std::fill(buffer.begin(), buffer.end(), BOARD_CAN_FRAME{});
      const BOARD_CAN_FRAME frame = loopbackFrame(m_can_chan, k);
      std::int32_t written = 0;
      error.merge(calls.writeCAN(board_no, &frame, 1, &written));
      std::int32_t read = 0;
      // Ends as soon as a read reports something, even if it is a foreign frame; the filter below
      // decides what counts.
      for (int poll = 0; poll < kPolls && read == 0; ++poll) {
        std::int32_t available = 0;
        error.merge(calls.getI32(board_no, CMD_BUFFER_AVAIL_NO_SAMPLE, &available));
        // Hands back the samples gathered so far, because the acquisition keeps running while the
        // test waits for CAN frames and does not need them.
        error.merge(calls.setI32(board_no, CMD_BUFFER_FREE_NO_SAMPLE, available));
        korva::waitClock().sleepMs(kPollPauseMs);
        read = 0;
        error.merge(calls.readCAN(board_no, buffer.data(), kReceiveCapacity, &read));
      }
      // Keeps the range inside the buffer whatever count is reported: -1 becomes 0 and 150 becomes
      // 100.
      const int count = std::clamp(read, 0, kReceiveCapacity);
      received += static_cast<int>(std::count_if(buffer.begin(), buffer.begin() + count, [&](const BOARD_CAN_FRAME& f) {
        return isLoopbackFrame(f, m_can_chan);
      }));
    }
    // Shuts down before judging the attempt, so a failing stop or close call also spoils an
    // attempt that received its frames.
    error.merge(calls.stopCAN(board_no, -1));
    error.merge(calls.setI32(board_no, CMD_STOP_ACQUISITION, 0));
    error.merge(calls.closeCAN(board_no));
    // One matching frame is enough; the number sent is not compared with the number received.
    if (received > 0 && error.code == ERR_NONE) return ERR_NONE;
    // With frames received, the last failing call explains the result. Without any, ERR_HW_TEST is
    // reported even if a call failed, and that call's code is only in the log.
    result = received > 0 ? error.code : ERR_HW_TEST;
  }
  return result;
}

// Passes when the transceiver's answer contains the expected text, ignoring case: "ab12" is found
// in "ID AB12". An empty expected text is contained in any answer, so then a non-empty answer is
// enough.
int CANTestStep::test_CANTransceiverCommunication(int board_no, CheckCalls& calls) {
  std::string answer;
  const int read = calls.readTransceiverId(board_no, m_can_chan, answer);
  // A failed read's text ("Error reading address: ...") is no answer.
  if (read > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(read));
    return ERR_HW_TEST;
  }
  if (answer.empty()) return ERR_HW_TEST;
  std::string haystack = answer;
  std::string needle = CANStep_expected_response;
  for (std::string* text : {&haystack, &needle})
    std::transform(text->begin(), text->end(), text->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return haystack.find(needle) != std::string::npos ? ERR_NONE : ERR_HW_TEST;
}

CANTest::CANTest(int channel, const pugi::xml_node& node) : CAN_chan(channel) {
  // Two forms of definition are accepted. Without TestStep children the node itself is the single
  // step and its text is the name; with them, each child is a step and the name comes from the
  // Name attribute. A missing Name is logged and the steps are still added.
  pugi::xpath_node_set steps = node.select_nodes("TestStep");
  if (steps.empty()) {
    CAN_name = trimmedText(node);
    CAN_steps.emplace_back(node, channel);
  } else {
    if (pugi::xml_attribute name = node.attribute("Name"))
      CAN_name = name.value();
    else
      KORVA_LOG(LogOnError, "Name attribute unavailable on CAN sequence");
    for (const pugi::xpath_node& step : steps) CAN_steps.emplace_back(step.node(), channel);
  }
  KORVA_LOG(LogDeveloperDebug, "Name std::string CAN_name = '{}', Number of steps int CAN_steps.size() = {},", CAN_name,
            CAN_steps.size());
}

// The return value says only that the sequence was handled. Whether the check passed is in
// CANTest_result, which combine also sets after an early stop.
int CANTest::execute(int board_no, CheckCalls& calls) {
  for (CANTestStep& step : CAN_steps) {
    step.execute(board_no, calls);
    if (step.CANStep_result != ERR_NONE) {
      KORVA_LOG(LogOnError, "Stop test sequence since this step has failed");
      break;
    }
  }
  combine();
  return ERR_NONE;
}

void CANTest::combine() {
  // Leaves CANTest_result untouched; the dereferences below need at least one element.
  if (CAN_steps.empty()) {
    KORVA_LOG(LogOnWarning, "No test steps");
    return;
  }
  auto [smallest, largest] = std::minmax_element(
      CAN_steps.begin(), CAN_steps.end(),
      [](const CANTestStep& a, const CANTestStep& b) { return a.CANStep_result < b.CANStep_result; });
  // A positive code wins over the others, then the lowest negative one: results 0 and 7 give 7,
  // results 0 and -3 give -3, and all zero gives 0.
  CANTest_result = largest->CANStep_result > 0 ? largest->CANStep_result : smallest->CANStep_result;
  KORVA_LOG(LogDeveloperDebug, "CAN test result int CANTest_result = {},", CANTest_result);
}

std::string CANTest::getChannelName() const { return fmt::format("CAN{}", CAN_chan); }

void appendCANTestResults(const std::vector<CANTest>& checks, pugi::xml_node parent, unsigned first) {
  // Numbers the elements upward from first: two checks with first 3 become ID3 and ID4.
  unsigned index = first;
  for (const CANTest& check : checks) {
    pugi::xml_node item = parent.append_child(fmt::format("ID{}", index++).c_str());
    item.append_attribute("Test") = check.CAN_name.c_str();
    item.append_attribute("Channel") = check.getChannelName().c_str();
    item.append_attribute("Passed") = check.CANTest_result == 0 ? "True" : "HardwareError";
  }
}

bool allCANTestsPassed(const std::vector<CANTest>& checks) {
  // An empty list counts as passed.
  return std::all_of(checks.begin(), checks.end(), [](const CANTest& c) { return c.CANTest_result == 0; });
}

}  // namespace hwtest
