// The string items the server answers itself before a string command goes
// to the device library: measurement results, the hardware and offset
// checks, the EEPROM backup files, the internal test and the measurement's
// averaging and filter settings.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "korva_cal/cal_logger.h"
#include "korva_cal/command_executor_impl.h"
#include "korva_cal/e2prom_backup.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/result_target.h"

namespace korva_cal {
namespace {

constexpr std::int32_t kDaqNotStarted = 515;        // ERR_DAQ_NOT_STARTED
constexpr std::int32_t kInvalidParameter = 100007;  // ERR_INVALID_PARAMETER
constexpr std::int32_t kInternalError = 100010;     // ERR_INTERNAL_ERROR
constexpr std::int32_t kTargetUnknown = 100008;     // ERR_TARGET_UNKNOWN

bool same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The first element of that name in document order, names compared
// case-insensitively.
pugi::xml_node firstElement(const pugi::xml_node& root, const char* name) {
  return root.find_node(
      [name](const pugi::xml_node& node) { return node.type() == pugi::node_element && same(node.name(), name); });
}

// A decimal count; false for a text that holds no number, which the
// measurement would otherwise take as 0 and divide by.
bool readCount(const std::string& text, int& count) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  count = static_cast<int>(value);
  return true;
}

// 0.0 for a text without a number, as for the numeric code; strtod would
// follow the process locale, the calibrator always sends a point.
double readTrigger(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double trigger = 0.0;
  return in >> trigger ? trigger : 0.0;
}

}  // namespace

std::int32_t KorvaCalCommandExecutor::libraryCode(const std::string& target, const std::string& item) {
  std::uint32_t length = 0;
  return access_->getParamStruct_StrLen(target, item, length);
}

std::int32_t offsetCompensationAnswer(std::string& document) {
  pugi::xml_document parsed;
  if (!parsed.load_string(document.c_str())) {
    document.clear();
    return kInternalError;
  }
  const pugi::xml_node offset = firstElement(parsed, "OffsetCompensation");
  const std::string passed = firstElement(parsed, "Check").attribute("Passed").value();
  if (offset && same(passed, "True")) {
    document = offset.text().get();
    return 0;
  }
  // The calibrator sees why the measurement is refused.
  document = "Passed = " + passed;
  return kInternalError;
}

const std::set<std::string>& resultKeywords() {
  static const std::set<std::string> keywords = {"ACT",   "MIN",        "MAX",  "AVG",  "AVG2", "ACRMS",    "RMS",
                                                 "PHASE", "DIFF_FIRST", "DIFF", "TRIG", "FILT", "LASTFRAME"};
  return keywords;
}

std::int32_t KorvaCalCommandExecutor::handleHardwareCheck(const std::string& target, const std::string& item,
                                                          std::string& value, bool& handled) {
  handled = true;
  if (resultKeywords().count(item) != 0) {
    // A target that names no board of the system answers as the library
    // answers it: no other board's result stands in for it.
    const std::optional<ResultTarget> named = parseResultTarget(target);
    if (!named) {
      const std::int32_t refused = libraryCode(target, item);
      return refused > 0 ? refused : kTargetUnknown;
    }
    // A board the system does not have: the library's code for it.
    if (const std::int32_t missing = libraryCode("BoardId" + std::to_string(named->board), "boardname"); missing > 0)
      return missing;
    std::string text;
    const std::int32_t result =
        resultsWithdrawn_.load() ? kDaqNotStarted : measurement_->resultText(named->board, named->channel, item, text);
    if (result == kDaqNotStarted) CAL_LOG(info) << "ERR_DAQ_NOT_STARTED";
    if (result == 0) value = text;
    return result;
  }
  if (same(item, "CalibrationHardwareCheck")) {
    const std::int32_t read = access_->getParamStruct_Str(target, "HardwareCheck", value);
    if (read != 0) return read;
    bool passed = false;
    const std::int32_t result = measurement_->evaluateHardwareCheck(value, passed);
    if (result != 0) return result;
    value = passed ? "True" : "False";
    return 0;
  }
  if (same(item, "GETHWCHECK")) {
    std::string checkTarget = targetItemSegment(target);
    if (checkTarget.empty()) checkTarget = "BrdName";
    std::string text;
    const std::int32_t result = measurement_->hardwareCheckText(checkTarget, text);
    if (result == 0) value = text;
    return result;
  }
  if (const std::string libraryItem = e2PromFileItem(item); !libraryItem.empty())
    return writeE2PromBackup(*access_, defaultE2PromBackupFolder(paths_), target, libraryItem, value);
  if (same(item, "OffsetCompensationMeasurement")) {
    // A failed read is answered with the library's code and text, never as
    // a success.
    const std::int32_t read = access_->getParamStruct_Str(target, "OffsetCompensationMeasurement", value);
    if (read != 0) return read;
    return offsetCompensationAnswer(value);
  }
  handled = false;
  return 0;
}

std::int32_t KorvaCalCommandExecutor::handleInternalTest(const std::string& target, const std::string& item,
                                                         const std::string& value, bool& handled) {
  handled = true;
  const std::int32_t board = parseBoardId(target);
  if (same(item, "INTERNALTEST")) {
    measurement_->setBoardId(board);
    return measurement_->runInternalTest(board, value);
  }
  // A new check forgets the texts of the last one before the library starts it.
  const bool hardwareCheck = same(item, "CalibrationHardwareCheck");
  if (hardwareCheck || same(item, "OffsetCompensationMeasurement")) {
    const std::int32_t cleared = measurement_->clearHardwareChecks();
    if (cleared != 0) return cleared;
    return access_->setParamStruct_Str(target, hardwareCheck ? "HardwareCheck" : "OffsetCompensationMeasurement",
                                       value);
  }
  if (same(item, "AVG_BLOCK_COUNT") || same(item, "FILTER_POINTS")) {
    int count = 0;
    if (!readCount(value, count)) return kInvalidParameter;
    return same(item, "AVG_BLOCK_COUNT") ? measurement_->setAvgBlockCount(board, count)
                                         : measurement_->setFilterPoints(board, count);
  }
  if (same(item, "FILTER_TRIGGER")) {
    return measurement_->setFilterTrigger(readTrigger(value));
  }
  handled = false;
  return 0;
}

}  // namespace korva_cal
