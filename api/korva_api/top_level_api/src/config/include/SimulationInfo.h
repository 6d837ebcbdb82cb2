// What a simulated system consists of: the enclosure records and the
// per-board simulation descriptions that the configuration's
// "SimulatedEnclosures" and "SimulatedBoards" texts describe, and the
// readers that fill them. The simulator builds its boards from these
// records; the enclosure and board managers take them over as their own
// enclosure records and board simulation entries.
//
// Board indices are 0..127 for real boards and 128 for the virtual board
// ("IDDEMO"); enclosure indices 0..63, and 64 for the virtual enclosure.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr int kSimBoardSlots = 129;      // board objects 0..128
inline constexpr int kVirtualBoard = 128;
inline constexpr int kSimEnclosureSlots = 65;   // enclosure records 0..64
inline constexpr int kVirtualEnclosure = 64;
inline constexpr int kEnclosureSlotFlags = 32;  // slot numbers 1..32

// One frame of a CAN data file.
struct SIMULATION_CAN_FRAME {
  uint32_t id = 0;
  double timeStamp = 0.0;  // reception time in seconds
  uint8_t length = 0;      // 0..64
  uint8_t data[64] = {};
  uint8_t isExtended = 0;  // 29-bit identifier
  uint8_t isCanFd = 0;
};

// One timed UART record: the time stamp its characters carry and its
// reception time, both in microseconds of the board's acquisition time.
struct TimedUartRecord {
  uint64_t timeStamp = 0;
  uint64_t receptionTime = 0;
  std::string text;

  bool operator==(const TimedUartRecord&) const = default;
};

// The simulation entry of one board. The identification block comes first,
// in the order of the board record's identification block, which the
// connector-block installation copies whole.
struct BoardSimulationInfo {
  struct IdentificationBlock {
    uint32_t serialNumber = 0;
    uint32_t conSerialNumber = 0;
    uint32_t reserved0 = 0xFFFFFFFFu;
    uint32_t reserved1 = 0;
    uint32_t baseVersion = 0xFFFFFFFFu;
    uint32_t conModel = 0xFFFFFFFFu;
    uint32_t conVersion = 0xFFFFFFFFu;
    uint32_t fwRevision = 0xFFFFFFFFu;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t baseModel = 0;
    uint32_t featureSet = 0xFFFFFFFFu;
    uint32_t reserved3 = 0xFFFFFFFFu;
    uint32_t rest[4] = {};
  };

  IdentificationBlock id;
  std::string driverKind;  // at most 31 characters
  int32_t reserved4 = -1;
  int32_t reserved5 = -1;
  int32_t slotNumber = -1;
  int32_t segmentNumber = -1;
  int32_t enclosureNumber = -1;

  std::string canDataFile;
  bool canDataReady = false;
  std::vector<SIMULATION_CAN_FRAME> canFrames;
  uint32_t canPlaybackPosition = 0;  // kept by the simulator
  double canPlaybackOffset = 0.0;    // seconds, kept by the simulator

  bool uartDataReady = false;
  std::string nmeaDataFile;
  int64_t nmeaStartTime = 0;  // configured seconds times 1,000,000
  std::string connectorBlock;
  std::map<uint64_t, std::vector<std::string>> nmeaTimeSteps;  // key in 1/1000 s
  std::vector<TimedUartRecord> timedUartRecords;
  uint32_t uartPlaybackPosition = 0;  // kept by the simulator
  double timeUnitsPerSecond = 100.0;
  uint64_t uartPlaybackOffset = 0;  // kept by the simulator

  int32_t simType = 0;  // 0 auto, 1 preinit, 2 preinit+marker

  int32_t aiCount = 0;
  int32_t counterCount = 0;
  int32_t discreteCount = 0;
  int32_t canCount = 0;
  int32_t canFdCount = 0;
  int32_t boardCounterCount = 0;
  int32_t aRefCount = 0;

  std::map<std::string, std::string> channelModules;
  std::string boardName;

  bool isFilled() const { return !boardName.empty(); }
  void setBoardName(const std::string& name) { boardName = name; }
};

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
  int32_t family = 0;           // 1 VEMA2 .. 5 FLATPA, 0 unknown
  uint32_t serialNumber = 0;
  std::string userData;
  int32_t type = -1;
  int32_t version = -1;
  std::vector<EnclosureOption> options;
  // 0 and 3 registry, 1 and 2 simulated (controller entry below 1 / at
  // least 1), 4 nowhere.
  int32_t idStorage = 0;
  uint32_t modelCode = 0xFFFFFFF0u;
  std::array<bool, kEnclosureSlotFlags> slotFlags{};  // flag k: slot k + 1
};

// The enclosures and boards of the simulated (or set-up) system.
struct SimulationDescription {
  std::array<BoardSimulationInfo, kSimBoardSlots> boards;
  std::array<EnclosureRecord, kSimEnclosureSlots> enclosures;
  int enclosureCount = 0;
  int boardCount = 0;  // boards described in the last normal-form read
  // Slot flags of boards whose enclosure number names no enclosure.
  std::array<bool, kEnclosureSlotFlags> unassignedSlotFlags{};
  // 0 one enclosure from stored content or defaults, 1 from the bridges,
  // 2 from the redirect file.
  int enumerationMode = 0;
  bool mergeToSingleEnclosure = false;

  // Fresh records, as the board and enclosure objects start.
  void reset();
};

// The process-wide description.
SimulationDescription& simulationDescription();

// The simulation entry of a board object 0..128; std::out_of_range
// "invalid vector subscript" for any other index.
BoardSimulationInfo& getSimulationInfo(int board);

// "VEMA2" 1, "VEMA3" 2, "TOLVA" 3, "BRESK" and "QUE[LTA]" 4, "FLATPA" and
// "FLAT[PA]" 5 (exact case); anything else 0.
int enclosureFamilyFromName(const std::string& name);

// Fill the enclosure records / board entries from the texts. 0, or 260803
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
