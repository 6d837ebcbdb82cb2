// The built-in TEDS contents of the simulated sensor adapters.
#include <cstring>

#include "board_sim/OneWireMemories.h"
#include "korva_core/Seams.h"
#include "system_sim/SimPeripherals.h"

namespace sim {

namespace {

struct DescribedAdapter {
  const char* name;
  std::uint32_t modelNumber;
  std::uint32_t versionNumber;
  float minimumVoltage;
  float maximumVoltage;
};

const DescribedAdapter kDescribedAdapters[] = {
    {"KAD-V-ACC", 5, 1, -10.0f, 10.0f},
    {"KAD-V-ACC-S1", 5, 2, -10.0f, 10.0f},
    {"KAD-BR-V-200", 6, 1, -5.0f, 5.0f},
    {"KAD-BR-V-200-V2", 6, 2, -2.5f, 2.5f},
    {"KAD-V-RTD", 8, 1, -0.0f, 5.0f},
    {"KAD-V-CHA-50", 12, 1, -5.0f, 5.0f},
    {"KAD-BR-OHM", 43, 1, -0.0f, 5.0f},
    {"KAD-V-OHM", 44, 1, -0.0f, 7.5f},
    {"KAD-BR-25mA", 45, 1, -0.0f, 5.0f},
    {"KAD-BR-12.5mA", 45, 2, -0.0f, 5.0f},
    {"KAD-BR-V-20", 47, 1, -5.0f, 5.0f},
    {"KAD2-V-600", 56, 1, -5.0f, 5.0f},
    // The thermocouple adapters of the types K, J and T: the thermoelectric
    // voltage of the whole curve amplified onto 0..5 V. Their images are
    // built from these fields like the others'.
    {"KAD-BR-TH-K", 1, 1, -0.0f, 5.0f},
    {"KAD-BR-TH-J", 2, 1, -0.0f, 5.0f},
    {"KAD-BR-TH-T", 3, 1, -0.0f, 5.0f},
};

}  // namespace

bool simulatedSensorDescription(const std::string& model, SimulatedSensorDescription& description) {
  for (const DescribedAdapter& adapter : kDescribedAdapters) {
    if (model != adapter.name) continue;
    description = SimulatedSensorDescription{};
    description.manufacturerId = kTedsManufacturerId;
    description.modelNumber = adapter.modelNumber;
    description.versionNumber = adapter.versionNumber;
    description.minimumVoltage = adapter.minimumVoltage;
    description.maximumVoltage = adapter.maximumVoltage;
    return true;
  }
  return false;
}

std::vector<std::uint8_t> makeSimulatedTEDSImage(const std::string& model, std::size_t size) {
  SimulatedSensorDescription description;
  if (!simulatedSensorDescription(model, description)) return {};
  std::vector<std::uint8_t> image;
  if (korva_seams::encodeTedsFromTemplate(description, size, image) != 0) image.clear();
  return image;
}

}  // namespace sim
