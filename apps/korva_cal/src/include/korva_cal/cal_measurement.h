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
  virtual void parameterUpdated(int code, int value) = 0;
  // 0, or 100007 for a value the measurement cannot take.
  virtual std::int32_t setAvgBlockCount(int count) = 0;
  virtual std::int32_t setFilterPoints(int points) = 0;
  virtual std::int32_t setFilterTrigger(double trigger) = 0;
};

class PendingCalMeasurement : public IfCalMeasurement {
 public:
  std::int32_t startBoards(int) override { return pending("startBoards"); }
  std::int32_t stopBoards() override { return pending("stopBoards"); }
  void setBoardId(int) override { pending("setBoardId"); }
  std::int32_t setupMeasurement() override { return pending("setupMeasurement"); }
  void parameterUpdated(int, int) override { pending("parameterUpdated"); }
  std::int32_t setAvgBlockCount(int) override { return pending("setAvgBlockCount"); }
  std::int32_t setFilterPoints(int) override { return pending("setFilterPoints"); }
  std::int32_t setFilterTrigger(double) override { return pending("setFilterTrigger"); }

  // Every operation of the unfilled form, as the pending list names them.
  static std::vector<std::string> operations();

 private:
  std::int32_t pending(const char* operation);

  std::mutex mutex_;  // guards logged_
  std::set<std::string> logged_;
};

}  // namespace korva_cal
