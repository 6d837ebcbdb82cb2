// The services of other parts of the library that the configuration, the
// enclosure set-up and the API-level properties use: the board access
// layer, the enclosure manager, the document cache and the simulator.
// Their owners install them when they land; tests install doubles. An
// empty entry means the service is not there, and every user says so with
// its own result (see each entry).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "SimulationInfo.h"

// One option that the enclosure manager defines for an enclosure type and
// version, with its default value.
struct EnclosureOptionDefinition {
  std::string name;
  uint32_t id = 0;
  uint16_t defaultValue = 0;
};

struct ConfigServices {
  // --- document cache ---------------------------------------------------
  // The board listing (its "Key2Name" element lists the board keys).
  // Missing: no controller boards are added to a simulation.
  std::function<std::shared_ptr<const pugi::xml_document>()> boardListing;

  // --- enclosure manager ------------------------------------------------
  // Options of a type and version, in the manager's order; none: empty.
  // Missing: simulated enclosures get no options.
  std::function<std::vector<EnclosureOptionDefinition>(int32_t type, int32_t version)> enclosureOptionSet;
  std::function<uint16_t(int32_t type, int32_t version, const EnclosureOptionDefinition& option,
                         const std::string& text)>
      parseEnclosureOption;
  // Decodes an identification image of 16-bit words into enclosure 0;
  // false when it does not decode. Missing: nothing decodes.
  std::function<bool(const uint16_t* words, std::size_t count, EnclosureRecord& enclosure)> decodeEnclosureImage;
  // Builds the enclosure list from the PCI tree and the bridge records into
  // the description; returns the enclosure count. Missing: 0.
  std::function<int(SimulationDescription& description)> enumerateEnclosures;
  // The property document of enclosure i. Missing: no documents.
  std::function<void(int enclosure)> generateEnclosureXML;
  // What the set-up decides, handed to the manager: the enclosure count,
  // the enumeration mode (0 stored content or defaults, 1 bridges, 2
  // redirect file) and the merge-to-single-enclosure switch. Missing: the
  // set-up logs it and the decision stays in the description only.
  std::function<void(int count)> setEnclosureCount;
  std::function<void(int mode)> setEnumerationMode;
  std::function<void(bool merge)> setMergeToSingleEnclosure;
  // Makes enclosure 0 unidentified (model code 0xFFFFFFF1, no user slots)
  // and gives its record. Missing: as setEnclosureCount.
  std::function<void(EnclosureRecord& enclosure)> resetFirstEnclosure;
  // Sets enclosure 0's model code, user slot count and identification
  // storage from the record. Missing: as setEnclosureCount.
  std::function<void(const EnclosureRecord& enclosure)> setFirstEnclosureIdentity;

  // --- board access layer -----------------------------------------------
  // Boards the board driver knows, -1 on an error. Missing: -1.
  std::function<int()> countDeviceBoards;
  // Bresk modules forced or found. Missing: 0.
  std::function<int()> forcedBreskBoardCount;
  // Starts the bridge filter updater with "--add" and waits. Missing: -1
  // (as for a missing program file).
  std::function<int()> runBridgeUpdater;
  // Number of bridges behind the bridge filter driver. Missing: 0.
  std::function<int()> enumerateBridges;
  // Copies a simulated board's entry into its board record (identification
  // block, feature set through the feature-bit handler, slot, segment,
  // enclosure, channel counts, present flag, handle) and prepares its CAN
  // back end. Missing: the board record stays as it is.
  std::function<void(int board, const BoardSimulationInfo& entry)> installBoardRecord;
  // Rebinds the board objects and lets the simulator build `count`
  // simulated boards; returns the count. Missing: a simulation with boards
  // cannot start ("Singleton not instantiated").
  std::function<int(int count)> installSimulatedBoards;

  // --- simulator ----------------------------------------------------------
  // Parses one CAN data line. Missing: no line parses.
  std::function<bool(const std::string& line, SIMULATION_CAN_FRAME& frame)> parseCanLine;
  // Answers one simulator query: the request element's name, the board,
  // the request element, and the answer text. Missing: no simulator.
  std::function<int(const std::string& request, int board, const pugi::xml_node& element, std::string& value)>
      systemSimQuery;
  // The 1-Wire command after its piece check (cmd, mode). Missing: no
  // simulator.
  std::function<int(const std::string& cmd, const std::string& mode)> systemSim1WireDevice;
  // The behaviour of board n, CAN FD channel m or all (-1), from the
  // element. Missing: no simulator.
  std::function<int(int board, int channel, const pugi::xml_node& behaviour)> systemSimDescribeBoard;
};

// The process-wide services; empty entries until their owners install them.
ConfigServices& configServices();
