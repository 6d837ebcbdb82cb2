// The identification record and the sensor TEDS of the simulated XK27R
// connector block. The sensor images are written by the simulator itself,
// so the block exists whatever TEDS templates are installed; reading them
// back is the TEDS code's business.
#include "XK27Contents.h"

#include <cmath>
#include <pugixml.hpp>

#include "board_sim/OneWireMemories.h"
#include "board_sim/TedsBitWriter.h"
#include "xpugi/serialize.h"

namespace korva_api_sim::uart {
namespace {

// What sets the ten sensors apart; every other field is the same in all.
struct SensorRow {
  std::uint32_t model;
  std::uint32_t version;
  float lower;  // "Minimum Voltage"
  float upper;  // "Maximum Voltage"
};

constexpr SensorRow kSensors[] = {
    {4, 1, -10.0f, 10.0f},       {6, 2, -5.0f, 5.0f},  {54, 1, -4.5f, 4.5f}, {55, 1, -4.5f, 4.5f},
    {1, 2, -0.29455f, 2.74095f}, {53, 1, -2.8f, 2.8f}, {53, 2, -2.8f, 2.8f}, {51, 1, -2.987f, 3.0234f},
    {52, 1, -5.0f, 5.0f},        {7, 1, 0.0f, 7.5f},
};

constexpr std::uint64_t kFirstSensorSerial = 0x6B2D00;
constexpr std::uint32_t kTedsSerialNumber = 123456;
constexpr std::size_t kImageSize = 124;  // four pages of 31 data bytes

// IEEE template 30, the high-level voltage output sensor.
constexpr std::uint32_t kIeeeTemplateSelector = 0;
constexpr std::uint32_t kTemplateId = 30;
constexpr std::uint32_t kMeasurandVoltage = 41;  // "Physical Measurand", 6 bits
// "Full Scale Electrical Value Precision", 2 bits: the "11 bit" case, whose
// electrical values are ConRes codes from -10.24 V in 10 mV steps.
constexpr std::uint32_t kPrecision11Bit = 2;
constexpr double kElectricalStart = -10.24;
constexpr double kElectricalStep = 0.01;
constexpr std::uint32_t kCouplingDC = 0;              // "AC or DC Coupling", 1 bit
constexpr std::uint32_t kImpedanceOneOhm = 0;         // ConRelRes 1 Ohm, 0.25 %: code 0 is 1 Ohm, 12 bits
constexpr std::uint32_t kResponseTimeOneSecond = 53;  // ConRelRes 1 us, 15 %: 1e-6 * 1.3^53 is about 1 s, 6 bits
constexpr std::uint32_t kNoExcitation = 0;            // "Excitation/Power Requirements", 2 bits
constexpr std::uint32_t kCalibrationDate = 12345;     // days since 1998-01-01, 16 bits
constexpr std::uint32_t kCalibrationPeriodDays = 730;
constexpr std::uint32_t kMeasurementLocation = 874;
constexpr std::uint32_t kEndOfChainSelector = 3;

std::uint32_t electricalCode(float volts) {
  return static_cast<std::uint32_t>(std::lround((volts - kElectricalStart) / kElectricalStep));
}

}  // namespace

std::string identificationText(std::int32_t variant) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("EEPROM");
  if (variant == 0 || variant == 1) {
    root.append_child("DisplayName").text() = variant == 0 ? "KORVA-X-DLV-XK27-D9" : "TOLVA-X-DLV-XK27-D9";
    root.append_child("Model").text() = variant == 0 ? "00XK27R0" : "00YK27R0";
  }
  root.append_child("SerialNumber").text() = "12345678";
  root.append_child("Version").text() = "1";
  root.append_child("Source").text() = "Simulation";
  pugi::xml_node cal = root.append_child("Cal");
  cal.append_child("Date").text() = "19.02.2018";
  cal.append_child("Time").text() = "12:00:00";
  return xpugi::toString(root, false);
}

std::vector<std::uint8_t> identificationRecord(std::uint32_t identifier, const std::string& text) {
  std::vector<std::uint8_t> record;
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(identifier >> (8 * i)));
  record.push_back(static_cast<std::uint8_t>(text.size()));
  record.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  record.insert(record.end(), text.begin(), text.end());
  return record;
}

std::vector<std::uint8_t> sensorTedsImage(std::int32_t sensor) {
  const SensorRow& row = kSensors[sensor];
  std::vector<std::uint8_t> image(kImageSize, 0);
  sim::TedsBitWriter out(image);
  // Basic TEDS, version 2 layout.
  out.put(sim::kTedsManufacturerId, 14);
  out.put(row.model, 15);
  out.put(sim::tedsLetter('A'), 5);
  out.put(row.version, 6);
  out.put(kTedsSerialNumber, 24);
  // Template 30: the voltage range at bytes 10 to 17, then the electrical
  // range, coupling, impedance, response time, excitation and calibration.
  out.put(kIeeeTemplateSelector, 2);
  out.put(kTemplateId, 8);
  out.put(kMeasurandVoltage, 6);
  out.putFloat(row.lower);
  out.putFloat(row.upper);
  // The sensor puts out the voltage it measures: its electrical range is
  // its voltage range.
  out.put(kPrecision11Bit, 2);
  out.put(electricalCode(row.lower), 11);
  out.put(electricalCode(row.upper), 11);
  out.put(kCouplingDC, 1);
  out.put(kImpedanceOneOhm, 12);
  out.put(kResponseTimeOneSecond, 6);
  out.put(kNoExcitation, 2);
  out.put(kCalibrationDate, 16);
  out.put(sim::tedsLetter('V') | sim::tedsLetter('L') << 5 | sim::tedsLetter('M') << 10, 15);
  out.put(kCalibrationPeriodDays, 12);
  out.put(kMeasurementLocation, 11);
  out.put(kEndOfChainSelector, 2);
  out.put(1, 1);
  return image;
}

std::shared_ptr<ds2431::Device> makeSensor(std::int32_t sensor) {
  return sim::makeDS2431(sensorTedsImage(sensor), kFirstSensorSerial + static_cast<std::uint64_t>(sensor));
}

}  // namespace korva_api_sim::uart
