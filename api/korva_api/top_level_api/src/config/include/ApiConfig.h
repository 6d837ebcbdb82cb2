// The API configuration document "vmpxi_api_config.xml": how its Logger,
// ParamUpdate, Misc and Simulation sections are applied (where the start
// finds it and the built-in text are in ApiConfigDocument.h). Log settings go
// through the string router on "Driver/API", process-wide settings into
// KorvaConfig, simulated boards and enclosures into the simulation
// description. Values that KorvaConfig already holds for the log level, log
// type, append mode and simulation win over the document.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiConfigDocument.h"

enum ApiSimulationMode : int {
  SIMMODE_OFF = 0,     // never simulate
  SIMMODE_NORMAL = 1,  // simulate when discovery finds no board
  SIMMODE_FORCE = 2,   // always simulate
};
// The name of a mode; any other value gives "SIMMODE_NORMAL".
const char* simulationModeName(int mode);

// What the document switches for the rest of the library.
struct ApiConfigState {
  // AI, ARef, counter and board-counter channel passes update every channel;
  // the fifth flag is spare.
  std::array<bool, 5> forceUpdateChannel{};
  // Acquisition and sample-rate update, multiplexer update; two spare.
  std::array<bool, 4> forceUpdateAcquisition{};
  bool mergeToSingleEnclosure = false;
  // Peak of simulated AI signals as a fraction of full scale (0.0..1.0).
  float aiScale = 0.8f;
  // Results of the virtual board and the virtual enclosure.
  pugi::xml_document boardProperties;
  pugi::xml_document boardConfiguration;
  pugi::xml_document boardFirmware;
  pugi::xml_document boardCheckResult;
  pugi::xml_document enclosureProperties;
};
ApiConfigState& apiConfigState();
void clearVirtualTargetDocuments();

// Reads and applies the document (searching apiConfigSearchFolders()).
// 0 when a document was applied, -1 when none could be had.
int applyApiConfiguration();
// Applies a given document; null behaves as a missing one (-1).
int applyApiConfigurationDocument(const pugi::xml_document* document);

std::string toDecimalText(uint64_t value);

// The simulation mode (SIMMODE_OFF, SIMMODE_NORMAL, SIMMODE_FORCE) that
// applying the configuration document will settle, from the settings and the
// document as they are now; changes nothing. The start asks it before it
// takes the exclusive-access lock, which forced simulation does not take.
int settledSimulationMode();
