// What a simulated system consists of: the enclosure records and the
// per-board simulation records that the configuration's
// "SimulatedEnclosures" and "SimulatedBoards" texts describe, and the
// readers that fill them. The board records are the board objects' own
// (KorvaBoardMgr::getSimulationInfo); the enclosure manager takes the
// enclosure records over as its enclosures.
//
// Board indices are 0..127 for real boards and 128 for the virtual board
// ("IDDEMO"); enclosure indices 0..63, and 64 for the virtual enclosure.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "BoardSimulationInfo.h"

inline constexpr int kSimEnclosureSlots = 65;  // enclosure records 0..64
inline constexpr int kVirtualEnclosure = 64;
inline constexpr int kEnclosureSlotFlags = 32;  // slot numbers 1..32

// "auto", "preinit", "preinit+marker" for 0, 1, 2; anything else "auto".
const char* simTypeName(int simType);

// One option of an enclosure: the option's name as the enclosure manager
// defines it, its id and its value words.
struct EnclosureOption {
  std::string name;
  uint32_t id = 0;
  std::vector<uint16_t> values;
};

// One enclosure record, as far as the set-up and the simulation fill it.
struct EnclosureRecord {
  uint32_t nameCode = 0;
  int32_t userSlotCount = 0;
  int32_t slotNoOffset = 0;
  int32_t controllerValue = 0;  // the "Controller" entry
  int32_t controllerCount = 0;
  int32_t family = 0;  // 1 VEMA2 .. 5 FLATPA, 0 unknown
  uint32_t serialNumber = 0;
  std::string userData;
  int32_t type = -1;
  int32_t version = -1;
  std::vector<EnclosureOption> options;
  // Where the identification is kept (the enclosure's EncFamily): 0 and 3
  // registry, 1 the bridge, 2 and 4 a controller board's EEPROM. A
  // simulated enclosure takes the family its EncFamily names, else 2 with a
  // controller entry of at least 1 and 1 below.
  int32_t idStorage = 0;
  uint32_t modelCode = 0xFFFFFFF0u;
  std::array<bool, kEnclosureSlotFlags> slotFlags{};  // flag k: slot k + 1
};

// The enclosures of the simulated (or set-up) system.
struct SimulationDescription {
  std::array<EnclosureRecord, kSimEnclosureSlots> enclosures;
  int enclosureCount = 0;
  int boardCount = 0;  // boards described in the last normal-form read
  // Slot flags of boards whose enclosure number names no enclosure.
  std::array<bool, kEnclosureSlotFlags> unassignedSlotFlags{};
  // 0 one enclosure from stored content or defaults, 1 from the bridges,
  // 2 from the redirect file.
  int enumerationMode = 0;
  bool mergeToSingleEnclosure = false;

  // Fresh records, as the enclosure objects start.
  void reset();
};

// The process-wide description.
SimulationDescription& simulationDescription();

// "VEMA2" 1, "VEMA3" 2, "TOLVA" 3, "BRESK" and "QUE[LTA]" 4, "FLATPA" and
// "FLAT[PA]" 5 (exact case); anything else 0.
int enclosureFamilyFromName(const std::string& name);

// Fill the enclosure records / the board objects' simulation records from
// the texts (std::runtime_error "Singleton not instantiated" without the
// board manager). 0, or 260803
// (ERROR_XML_PARSING_FAILED) for a text that is no well-formed document.
// The virtual form leaves the counts and the slot assignment alone and
// writes every entry under the index its name gives.
//
// In the normal form boards are numbered in the order of their IDs: the n-th described board
// (by ascending ID number) becomes board n, so a description with gaps in
// its numbering ("ID0", "ID1", "ID5") still gives every described board,
// numbered without gaps (0, 1, 2); the renumbering is logged. Controller
// boards that the first enclosure's family adds follow the described ones.
// "IDDEMO" describes the virtual board 128 and is not counted.
int readSimulatedEnclosures(const std::string& text, bool isVirtual);
int readSimulatedBoards(const std::string& text, bool isVirtual);
