// The verdicts of the board's last hardware checks, as the device library
// reported them in its check document: the board's own verdict under
// "BRDNAME" and one per check target, keyed upper case, so that the
// calibrator's pass/fail queries are answered without asking the library
// again. A parse adds and overwrites; only a new check run clears.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace korva_cal {

class CheckResults {
 public:
  static constexpr const char* kEmpty = "empty";

  // Stores the verdicts of `document` and tells whether the board passed:
  // its last board element's "Passed" reads "True" or "NA" (any case). A
  // text that does not parse, or a board element without "BrdName" or
  // "Passed", is a failed check.
  bool parseCheckResults(const std::string& document);
  // The stored verdict of `key` (any case), or "empty".
  std::string lookup(const std::string& key) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> verdicts_;
};

}  // namespace korva_cal
