// What the executor asks of the server's measurement. The measurement is
// built later: until then PendingCalMeasurement stands in, answering
// 100011 (ERR_FUNCTION_NOT_IMPLEMENTED) and logging each operation's name
// once; apps/korva_cal/pending_seams.txt lists them.
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korva_cal {

class IfCalMeasurement {
 public:
  virtual ~IfCalMeasurement() = default;
  // The synchronised start of all boards and of the measurement.
  virtual std::int32_t startBoards(int mode) = 0;
  virtual std::int32_t stopBoards() = 0;
  virtual void setBoardId(int board) = 0;
  virtual std::int32_t setupMeasurement() = 0;
  // 0 once the update is measured (or nothing is measured); while
  // measuring, a code when no evaluation of scans after it ended in the wait.
  virtual std::int32_t parameterUpdated(int code, int value) = 0;
  // 0, or 100007 for a value the measurement cannot take, bounded by the
  // blocks of the board the command names.
  virtual std::int32_t setAvgBlockCount(int board, int count) = 0;
  virtual std::int32_t setFilterPoints(int board, int points) = 0;
  virtual std::int32_t setFilterTrigger(double trigger) = 0;

  // The text of the board's channel for a result keyword ("FILT": the
  // filtered result); 515 (ERR_DAQ_NOT_STARTED) before the first results.
  virtual std::int32_t resultText(int board, const std::string& channel, const std::string& keyword,
                                  std::string& text) = 0;
  // Stores the text of every check of a hardware-check document under its
  // check target; passed tells whether the whole check passed.
  virtual std::int32_t evaluateHardwareCheck(const std::string& document, bool& passed) = 0;
  // The stored text of the last evaluated check of the target, or "empty".
  virtual std::int32_t hardwareCheckText(const std::string& checkTarget, std::string& text) = 0;
  virtual std::int32_t clearHardwareChecks() = 0;
  // The named production test on the board; 1 for a test name it lacks.
  virtual std::int32_t runInternalTest(int board, const std::string& test) = 0;
};

class PendingCalMeasurement : public IfCalMeasurement {
 public:
  std::int32_t startBoards(int) override { return pending("startBoards"); }
  std::int32_t stopBoards() override { return pending("stopBoards"); }
  void setBoardId(int) override { pending("setBoardId"); }
  std::int32_t setupMeasurement() override { return pending("setupMeasurement"); }
  std::int32_t parameterUpdated(int, int) override { return pending("parameterUpdated"); }
  std::int32_t setAvgBlockCount(int, int) override { return pending("setAvgBlockCount"); }
  std::int32_t setFilterPoints(int, int) override { return pending("setFilterPoints"); }
  std::int32_t setFilterTrigger(double) override { return pending("setFilterTrigger"); }
  std::int32_t resultText(int, const std::string&, const std::string&, std::string&) override {
    return pending("resultText");
  }
  std::int32_t evaluateHardwareCheck(const std::string&, bool&) override { return pending("evaluateHardwareCheck"); }
  std::int32_t hardwareCheckText(const std::string&, std::string&) override { return pending("hardwareCheckText"); }
  std::int32_t clearHardwareChecks() override { return pending("clearHardwareChecks"); }
  std::int32_t runInternalTest(int, const std::string&) override { return pending("runInternalTest"); }

  // Every operation of the unfilled form, as the pending list names them.
  static std::vector<std::string> operations();

 private:
  std::int32_t pending(const char* operation);

  std::mutex mutex_;  // guards logged_
  std::set<std::string> logged_;
};

}  // namespace korva_cal
