// The explorer's log file: <shared documents>/Velmaris/vema2explorer/log/
// vema2explorer.log, also named in crash reports.
#pragma once
#include <string>

namespace vema2explorer {

// Adds the file sink (written on the logging thread when `synchronous`,
// records of at least `minSeverity`, rotated at 50 MiB) and registers the
// file with the crash monitor. The file's path; empty when its folder
// cannot be made (the explorer then runs without a log file).
std::string setupLogFile(bool synchronous, int minSeverity);

}  // namespace vema2explorer
