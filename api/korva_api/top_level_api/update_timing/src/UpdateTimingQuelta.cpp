// The timing updater of the modular network nodes: the node's PTP function
// runs the ptp4l daemon from the configuration text composed here; a change
// of the text or of the PTP role restarts it through the resynchronisation
// bit of the node.
#include "UpdateTimingQuelta.h"

#include <fmt/format.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <ctime>
#include <set>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "Scalar.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"
#include "UpdateTimingSupport.h"
#include "korva_core/DriverState.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_timing {
namespace {

using Trace = korva_trace::BoardNoLowerTrace;

constexpr int kRoleNone = 0;
constexpr int kRoleMaster = 1;
constexpr int kRoleSlave = 2;

// The daemon's settings every role shares.
constexpr const char* kBaseBlock =
    "[global]\n"
    "verbose           0\n"
    "tx_timestamp_timeout\t20\n"
    "pi_proportional_const   0.0\n"
    "pi_integral_const       0.0\n"
    "pi_proportional_scale   0.0\n"
    "pi_proportional_exponent -0.3\n"
    "pi_proportional_norm_max        0.7\n"
    "pi_integral_scale       0.0\n"
    "pi_integral_exponent    0.4\n"
    "pi_integral_norm_max    0.3\n"
    "clock_servo             pi\n"
    "# pi hickup settings\n"
    "hu_min_start_threshold      100\n"
    "hu_max_offset               1000\n"
    "hu_max_offset_hickup_count  15\n"
    "hu_max_path_delay           1000\n"
    "hu_max_path_delay_hickup_count 5\n"
    "time_stamping           hardware\n"
    "tsproc_mode             filter\n"
    "delay_filter            moving_median\n"
    "delay_filter_length     10\n"
    "egressLatency           145\n"
    "ingressLatency         -145\n";

// A node without PTP role: a slave with the default port settings.
constexpr const char* kNoRoleBlock =
    "network_transport UDPv4\n"
    "logAnnounceInterval 1\n"
    "logSyncInterval 0\n"
    "delay_mechanism E2E\n"
    "logMinDelayReqInterval 0\n"
    "announceReceiptTimeout 6\n"
    "twoStepFlag 1\n"
    "follow_up_info 0\n"
    "ptp_dst_mac 01:1B:19:00:00:00\n";

// A whole-number setting: its value truncated, or its step count when the
// value cannot be formed.
long long wholeNumberOf(const ScalarSteps& steps) {
  const Scalar value = steps.toScalar();
  return value.isValid() ? value.numerator() / value.denominator() : steps.count;
}

// The port settings of an input or RJ45 output record, one "key value"
// line each.
template <class Record>
std::string recordLines(const Record& r) {
  std::string text;
  const auto line = [&text](const char* key, const auto& value) { text += fmt::format("{} {}\n", key, value); };
  line("network_transport", r.Protocol == 0 ? "L2" : "UDPv4");
  if (r.UTCOffset) line("utc_offset", wholeNumberOf(*r.UTCOffset));
  line("logAnnounceInterval", static_cast<int>(ptpLogIntervalCode(r.AnnounceInterval)));
  line("logSyncInterval", static_cast<int>(ptpLogIntervalCode(r.SyncInterval)));
  const bool peerDelay = r.DelayMechanism == 1 || r.DelayMechanism == 3;
  line("delay_mechanism", peerDelay ? "P2P" : "E2E");
  line(peerDelay ? "logMinPdelayReqInterval" : "logMinDelayReqInterval",
       static_cast<int>(ptpLogIntervalCode(r.DelayRequestInterval)));
  if (r.AnnounceReceiptTimeout)
    line("announceReceiptTimeout", static_cast<long long>(scaledCount(*r.AnnounceReceiptTimeout)));
  line("twoStepFlag", r.TwoStepEnable == 1 ? 1 : 0);
  line("follow_up_info", r.FollowUpInfo == 1 ? 1 : 0);
  line("ptp_dst_mac", r.PTPDestinationMac != 0 ? "01:80:C2:00:00:0E" : "01:1B:19:00:00:00");
  return text;
}

std::set<std::string> distinctLines(const std::string& text) {
  std::vector<std::string> lines;
  boost::algorithm::split(lines, text, boost::algorithm::is_any_of("\r\n"));
  return {lines.begin(), lines.end()};
}

// Whether the role change needs the daemon restarted whatever the text.
bool roleChangeRestarts(int current, int requested) {
  return (current == kRoleNone && requested == kRoleMaster) || (current == kRoleMaster && requested == kRoleNone) ||
         (current == kRoleMaster && requested == kRoleSlave) || (current == kRoleSlave && requested == kRoleMaster);
}

}  // namespace

int PtpManagementClient::query(const std::vector<std::string>& /*requests*/, Answer& answer) {
  answer.clear();
  return ERR_NONE;
}

std::string PtpManagementClient::getValue(const Answer& answer, const std::string& key) {
  const auto found = answer.find(key);
  return found == answer.end() ? std::string() : found->second;
}

bool diffPtp4lConfigs(const std::string& newText, const std::string& oldText, std::string& changes) {
  const std::set<std::string> added = distinctLines(newText);
  const std::set<std::string> before = distinctLines(oldText);
  bool differ = added.size() != before.size();
  for (const std::string& line : added) {
    if (before.count(line) != 0) continue;
    differ = true;
    changes += line;
    changes += '\n';
  }
  return differ;
}

std::string PersistentSettings::getSetting(const std::string& key) const {
  if (key == "SyncIn/Mode") return ptpRole == kRoleSlave ? "PTP" : "Disable";
  if (key == "SyncIn/SyncOut/RJ45/Mode") return ptpRole == kRoleMaster ? "PTP" : "Disable";
  return {};
}

UpdateTimingQuelta::UpdateTimingQuelta(int board) : board_(board) {
  if (!g_simulatedMode) return;
  initialTextPending_ = true;
  ptpRole = kRoleSlave;
}

void UpdateTimingQuelta::composeInitialText() const {
  if (!initialTextPending_) return;
  initialTextPending_ = false;
  config_ = composePtp4lText(kRoleSlave, board_);
}

std::string UpdateTimingQuelta::getPtp4lConfig() const {
  composeInitialText();
  return config_;
}

bool UpdateTimingQuelta::setupPtp4l(int kind, int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingQuelta::setupPtp4l", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  composeInitialText();
  std::string text = composePtp4lText(kind, board);
  std::string changes;
  if (!diffPtp4lConfigs(text, config_, changes)) return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "diffPtp4lConfigs: std::string changes = '{}'", changes);
  config_ = std::move(text);
  return true;
}

std::string composePtp4lText(int kind, int board) {
  std::string text = kBaseBlock;
  switch (kind) {
    case kRoleNone:
      text += "slaveOnly         1\n";
      text += kNoRoleBlock;
      break;
    case kRoleMaster:
      text += "slaveOnly         0\nmasterOnly        1\n";
      text += recordLines(getSyncInConnectorProp(board, kSyncConnectorRj45));
      break;
    case kRoleSlave:
      text += "slaveOnly         1\n";
      text += recordLines(getBoardTimingState(board));
      break;
    default:
      break;
  }
  text += "[eth0]\n";
  return text;
}

int UpdateTimingQuelta::restartPTP(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::restartPTP", board);
  return modifyTimingControlWord(board, [](std::uint32_t word) { return word | 1u; });
}

int UpdateTimingQuelta::configureTiming(int role, int board) {
  const bool newSetup = setupPtp4l(role, board);
  if (!newSetup && !roleChangeRestarts(ptpRole, role)) return ERR_NONE;
  return restartPTP(board);
}

int UpdateTimingQuelta::queryPtpRole() {
  if (g_simulatedMode) return ptpRole;
  PtpManagementClient::Answer answer;
  client_.query({"GET SLAVE_ONLY"}, answer);
  const std::string slaveOnly = PtpManagementClient::getValue(answer, "slaveOnly");
  if (slaveOnly == "1") return kRoleSlave;
  if (slaveOnly == "0") return kRoleMaster;
  return kRoleNone;
}

bool UpdateTimingQuelta::hasBoardTiming(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::hasBoardTiming", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  return true;
}

bool UpdateTimingQuelta::isBoardInTimingMode(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::isBoardInTimingMode",
              board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  return getBoardTimingState(board).Mode == kSyncInPtp ||
         getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp;
}

int UpdateTimingQuelta::updateHardware(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::updateHardware", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  ptpRole = queryPtpRole();
  int requested = getBoardTimingState(board).Mode == kSyncInPtp ? kRoleSlave : kRoleNone;
  // The output wins over the input.
  if (getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp) requested = kRoleMaster;
  const int restart = configureTiming(requested, board);
  ptpRole = requested;
  return restart;
}

int UpdateTimingQuelta::issueResync(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::issueResync", board);
  PtpManagementClient::Answer answer;
  if (client_.query({"GET PORT_DATA_SET", "GET CURRENT_DATA_SET"}, answer) != ERR_NONE) return ERR_NONE;
  const std::string portState = PtpManagementClient::getValue(answer, "portState");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "portState '{}'", portState);
  const Scalar offset = parseRationalScalar(PtpManagementClient::getValue(answer, "offsetFromMaster"), "ns");
  if (m_fpga_is_synched) {
    // Only an offset known to be 1 ms or more restarts the daemon again.
    if (!offset.isValid() || !offset.hasUnit()) return ERR_NONE;
    const Scalar magnitude =
        offset.numerator() < 0 ? Scalar(-offset.numerator(), offset.denominator(), offset.unit()) : offset;
    if (!(Scalar::compare(magnitude, Scalar(1, 1, makeUnitCode(7, -3))) >= 0)) return ERR_NONE;
  }
  const int restart = restartPTP(board);
  m_fpga_is_synched = true;
  return restart;
}

int UpdateTimingQuelta::getTimingState(int board, std::int32_t* state) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingQuelta::getTimingState", board);
  if (g_simulatedMode && state != nullptr) *state = 1;
  return ERR_NONE;
}

int UpdateTimingQuelta::updateSystemTimeStruct(int board) {
  const int byPtp = updateSystemTimeStructbyPTPTime(board);
  if (byPtp == ERR_NONE) return byPtp;
  return updateSystemTimeStructbySystemTime(board);
}

int UpdateTimingQuelta::updateSystemTimeStructbyPTPTime(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__,
              "param_update_timing::UpdateTimingQuelta::updateSystemTimeStructbyPTPTime", board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return ERR_NOT_SUPPORTED_FUNCTION;
}

int UpdateTimingQuelta::updateSystemTimeStructbySystemTime(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__,
              "param_update_timing::UpdateTimingQuelta::updateSystemTimeStructbySystemTime", board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  UtcFields fields;
  if (!utcFieldsOf(static_cast<std::int64_t>(std::time(nullptr)), 0, fields))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "updateSystemTimeStruct:  uint8 ptp_as_tm_utc->tm_hour = {}, uint8 ptp_as_tm_utc->tm_min = {}, "
                  "uint8 ptp_as_tm_utc->tm_sec = {},",
                  fields.hour, fields.minute, fields.secondOfMinute);
  BOARD_ACQUISITION_PROP& t = record->AcqProp;
  storeSystemTime(t, fields);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct: OK");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "updateSystemTimeStruct:  float system_time.Day = {:f}, float system_time.Year = {:f}, float "
                  "system_time.Second = {:f}, float system_time.SubSecValue = {:f},",
                  t.Day, t.Year, t.Second, t.SubSecValue);
  return ERR_NONE;
}

int UpdateTimingQuelta::updateAcqStartTimeStruct(int) { return WARNING_FUNCTION_NOT_IMPLEMENTED; }
int UpdateTimingQuelta::readMcuByte(int, std::uint32_t, std::uint8_t*) { return WARNING_FUNCTION_NOT_IMPLEMENTED; }
int UpdateTimingQuelta::writeMcuByte(int, std::uint32_t, std::uint8_t) { return WARNING_FUNCTION_NOT_IMPLEMENTED; }

}  // namespace param_update_timing
