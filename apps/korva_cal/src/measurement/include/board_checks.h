// The production test of the base connector panel: the panel's temperature
// sensor, I/O expander and EEPROM over the board's I2C bus, its lines
// through the board's registers and the expander, and the counter and
// time-code paths through check measurements. Every step logs its verdict
// and the run never stops early; the board is reset afterwards, so that
// later measurements do not run with the test's register set-up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "measurement_log.h"

namespace korva_cal {

// The device-library calls the panel test makes.
class PanelTestDevice {
 public:
  virtual ~PanelTestDevice() = default;
  // The board's own "boardname".
  virtual std::int32_t boardName(int board, std::string& name) = 0;
  virtual std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                          const std::string& value) = 0;
  virtual std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& value) = 0;
  virtual std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& value) = 0;
  virtual std::int32_t setParam_i32(int board, std::uint32_t command, std::int32_t value) = 0;
  virtual std::int32_t getParam_i32(int board, std::uint32_t command, std::int32_t& value) = 0;
};

// What the test asks of the measurement: the preparation of the board, a
// check run of mode 1 to 4 on it (0 when it passed), and the waits.
struct PanelTestMeasurement {
  std::function<std::int32_t(int board)> prepare;
  std::function<std::int32_t(int mode)> runCheck;
  std::function<void(std::chrono::milliseconds)> sleep;
};

class BoardChecks {
 public:
  static constexpr const char* kBaseConnectorPanel = "KORVA-6716-BASE_BASECP";
  // The library's command of the board's second register space; the
  // register offset goes into the upper 16 bits.
  static constexpr std::uint32_t kRegisterCommand = 1282;

  BoardChecks(std::shared_ptr<PanelTestDevice> device, PanelTestMeasurement measurement, MeasLog log);

  // 0 when every step passed, 1 otherwise; 1 without touching the board
  // when the board is no base connector panel.
  std::int32_t runBaseConnectorPanelTest(int board);

 private:
  class Run;
  std::shared_ptr<PanelTestDevice> device_;
  PanelTestMeasurement measurement_;
  MeasLog log_;
};

}  // namespace korva_cal
