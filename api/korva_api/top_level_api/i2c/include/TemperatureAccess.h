// The temperatures a board reports, by source index: 0 the base board, 1
// the connector board, 2 the FPGA, 3 the host's CPU. Where each comes from
// is written in the board description: an element under "Devices" of the
// base or connector board whose "Role" names the source and whose text
// names the sensor ("TMP112", "LM73", "FPGA_REG_FLOAT", "HWMON_TEMP").
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace sensors {

class IfTemperatureAccess {
 public:
  virtual ~IfTemperatureAccess() = default;
  // Degrees Celsius into *value and 0, or an error code with *value
  // untouched.
  virtual int readTemperature(int index, double* value) = 0;
};

inline constexpr int kTemperatureSources = 4;

struct TemperatureSource {
  enum Kind : std::int32_t { None = 0, Tmp112 = 1, Lm73 = 2, FpgaRegister = 3, HwmonFile = 4 };
  std::int32_t board = 0;
  std::int32_t kind = None;
  std::uint8_t address = 0;  // 8-bit bus form (TMP112, LM73)
  std::int32_t busMask = 0;  // FPGA bus mask (TMP112, LM73)
  std::uint8_t bar = 0;      // FPGA register
  std::int32_t offset = 0;   // FPGA register
  std::string path;          // hwmon file, millidegrees
};

// 100007 for an index outside 0..3; 100018 for a source the description
// does not name; the sensor's or register's code; 100010 for a null value
// or a BAR other than 0..2; 100018 for an hwmon file that is missing or
// holds no number. A simulated board reads its hwmon file below
// "machine" of the platform root.
class TemperatureAccess final : public IfTemperatureAccess {
 public:
  explicit TemperatureAccess(std::array<TemperatureSource, kTemperatureSources> sources)
      : sources_(std::move(sources)) {}
  int readTemperature(int index, double* value) override;
  const TemperatureSource& source(int index) const { return sources_.at(static_cast<std::size_t>(index)); }

 private:
  std::array<TemperatureSource, kTemperatureSources> sources_;
};

// The access the board's description names; empty when it names no source.
std::shared_ptr<IfTemperatureAccess> createTemperatureAccess(int board);
// Makes createTemperatureAccess the factory of the back-end slot.
void registerTemperatureAccessBackend();

}  // namespace sensors
