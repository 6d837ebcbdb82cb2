// The device behind a simulated board's register UART (its interface is
// the chip models') and the TEDS codec that the built-in sensor-adapter
// images are encoded with. The models belong to the simulated peripheral
// chips and to the TEDS code; those install their factories through the
// seams. Without a factory no connector block is plugged in and no
// template-built TEDS image exists, and the operations that need one answer
// their refusal.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim_chips/IfUartDevice.h"

namespace sim {

// The sensor description from which a template-built TEDS image is made.
struct SimulatedSensorDescription {
  std::uint32_t tedsVersion = 2;
  std::uint32_t manufacturerId = 0;  // set to the maker's identifier by the table
  std::uint32_t modelNumber = 12345;
  char32_t versionLetter = U'A';
  std::uint32_t versionNumber = 1;
  std::uint32_t serialNumber = 1234;
  std::vector<std::string> furtherTemplateEntries;
  std::uint8_t templateNumber = 30;
  std::uint8_t physicalMeasurand = 41;
  float minimumVoltage = 0.0f;
  float maximumVoltage = 0.0f;
  std::uint8_t electricalPrecision = 2;
  float minimumElectricalValue = 0.0f;
  float maximumElectricalValue = 0.0f;
  std::uint8_t coupling = 0;
  double outputImpedanceAndResponseTime = 1.0;
  std::uint8_t excitation = 0;
  std::uint32_t calibrationDate = 12345;
  std::string calibrationInitials = "VLM";
  std::uint16_t calibrationPeriod = 730;
};

// The built-in TEDS image of a sensor adapter at the size; empty for a name
// not in the table of template-built models (names compare exactly) or
// when the codec is missing. The adapters that carry a fixed bit image have
// no image here yet.
std::vector<std::uint8_t> makeSimulatedTEDSImage(const std::string& model, std::size_t size);
// The description of a template-built adapter model; false for other names.
bool simulatedSensorDescription(const std::string& model, SimulatedSensorDescription& description);

}  // namespace sim
