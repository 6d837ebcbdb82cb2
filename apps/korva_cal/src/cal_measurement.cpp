// The measurement's unfilled form.
#include "korva_cal/cal_measurement.h"

#include "korva_cal/cal_logger.h"

namespace korva_cal {

namespace {
// Gives the measurement's calls one fixed code, while a mutex-guarded set of the names already
// seen keeps the warning to the first call of each.
constexpr std::int32_t kPending = 100011;  // ERR_FUNCTION_NOT_IMPLEMENTED
}

std::vector<std::string> PendingCalMeasurement::operations() {
  return {"startBoards",       "stopBoards",          "setBoardId",       "setupMeasurement", "parameterUpdated",
          "setAvgBlockCount",  "setFilterPoints",     "setFilterTrigger", "resultText",       "evaluateHardwareCheck",
          "hardwareCheckText", "clearHardwareChecks", "runInternalTest"};
}

std::int32_t PendingCalMeasurement::pending(const char* operation) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    // insert() reports true just for a new name, so lookup and marking are one step under the
    // lock; the logging waits until it is released.
    first = logged_.insert(operation).second;
  }
  if (first) CAL_LOG(warning) << "IfCalMeasurement::" << operation << " is pending: answers " << kPending;
  return kPending;
}

}  // namespace korva_cal
