// The simulation record of one board: the identity and data sources of a
// simulated board, with the replay state the simulator keeps in it. There is
// one record per board index 0..128, held by the board object and reached
// through the board manager (KorvaBoardMgr::getSimulationInfo); the
// configuration's readers fill it, the connector-block installation and
// the data-file loaders complete it, the simulator reads and advances it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
// The latest time, in microseconds of the acquisition, that the UART replay
// holds: a time, an offset of the same size and the steps of a record's
// characters still add up within 64 bits. Data files with later times are
// refused line by line.
inline constexpr uint64_t kMaxUartReplayTimeUs = uint64_t{1} << 62;

struct TimedUartRecord {
  uint64_t timeStamp = 0;
  uint64_t receptionTime = 0;
  std::string text;

  bool operator==(const TimedUartRecord&) const = default;
};

// The fields in record order, each with the value every new board object
// starts with. The identification block comes first, in the order of the
// board record's identification block.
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
  std::string driverKind;  // at most 31 characters; "Simulation" for a configured board
  int32_t reserved4 = -1;
  int32_t reserved5 = -1;
  int32_t slotNumber = -1;
  int32_t segmentNumber = -1;
  int32_t enclosureNumber = -1;

  std::string canDataFile;
  bool canDataReady = false;  // the frame list is read and replayed
  std::vector<SIMULATION_CAN_FRAME> canFrames;
  uint32_t canPlaybackPosition = 0;  // kept by the simulator
  double canPlaybackOffset = 0.0;    // seconds, kept by the simulator

  bool uartDataReady = false;  // UART data are replayed (or the connector block serves)
  std::string nmeaDataFile;
  int64_t nmeaStartTime = 0;  // configured seconds times 1,000,000
  std::string connectorBlock;
  std::map<uint64_t, std::vector<std::string>> nmeaTimeSteps;  // key in 1/timeUnitsPerSecond s
  std::vector<TimedUartRecord> timedUartRecords;
  uint32_t uartPlaybackPosition = 0;  // kept by the simulator
  double timeUnitsPerSecond = 100.0;
  uint64_t uartPlaybackOffset = 0;  // microseconds, kept by the simulator

  int32_t simType = 0;  // 0 auto, 1 preinit, 2 preinit+marker

  int32_t aiCount = 0;
  int32_t counterCount = 0;
  int32_t discreteCount = 0;
  int32_t canCount = 0;
  int32_t canFdCount = 0;
  int32_t boardCounterCount = 0;
  int32_t aRefCount = 0;

  std::map<std::string, std::string> channelModules;
  // Not empty: a configured simulated board.
  std::string boardName;

  bool isFilled() const { return !boardName.empty(); }
  void setBoardName(const std::string& name) { boardName = name; }
};
