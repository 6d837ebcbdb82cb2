// The per-board record BOARD_PROP and the static array of 129 of them
// (board indices 0..128; 128 is the virtual board).
//
// The record's top level is fixed here. The acquisition and channel
// sub-records are filled in by the code that owns their settings; until then
// they hold only the fields the board access layer itself touches, and each
// keeps its place and count in the record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plat/file.h"

inline constexpr int kBoardPropCount = 129;
inline constexpr int kVirtualBoardIndex = 128;
inline constexpr std::uint32_t kNoUnitCode = 0xFFFF0000u;

// A float value with its unit code, as the records store it.
struct BoardValueWithUnit {
  float value = 0.0f;
  std::uint32_t unit = kNoUnitCode;
};

struct BOARD_TIMING_PROP {
  std::uint32_t TimeSource = 0;
  std::uint32_t OptionIrig = 0;
  BoardValueWithUnit CorrectionLimit;
};

// One sample-rate block of the clock chain: index 0 the acquisition, 1 the
// output. The board's sample counters size their refresh countdown from the
// acquisition rate. The skip factor divides the board's sample counter into
// delivered scans (0 and 1: no division).
struct BOARD_SAMPLE_RATE_INFO {
  float SampleRate = 0.0f;
  std::uint32_t SkipFactor = 0;
};

struct BOARD_ACQUISITION_PROP {
  std::uint32_t SampleRateDivider = 0;
  std::uint32_t Oversampling = 0;
  std::uint32_t StartCounter = 0;
  BoardValueWithUnit StartDelay;
  std::uint32_t OperationMode = 0;
  std::uint32_t ExtTrigger = 0;
  std::uint32_t ExtClock = 0;
  std::uint32_t StartCondition = 0;
  std::uint32_t SyncDmaEnable = 0;
  std::uint32_t ClockSelect = 0;
  BOARD_TIMING_PROP Timing;
  BOARD_SAMPLE_RATE_INFO SampleRateInfo[2];
};

// One composed register field: the code in the first word.
struct BOARD_REGISTER_FIELD {
  std::uint32_t Value = 0;
  std::uint32_t Reserved[2] = {0, 0};
};
inline constexpr int kAcqRegisterFieldCount = 92;
inline constexpr int kRegisterFieldClockSource = 0;
inline constexpr int kRegisterFieldStartSource = 1;
inline constexpr int kRegisterFieldStopSource = 2;

struct BOARD_INT_SIG_PROP {
  std::uint32_t Words[4] = {0, 0, 0, 0};
};

struct BOARD_SIG_ROUTE_PROP {
  // Cleared by initBoardProp.
  std::uint32_t ClockInterval = 0;
  std::uint32_t Denominator = 0;
  std::uint32_t Numerator = 0;
  std::uint32_t ContinuousOutput = 0;
  // Kept across a reset.
  std::uint32_t TriggerSource = 0;
  std::uint32_t Divider = 0;
  std::uint32_t InvertedInput = 0;
  std::uint32_t StartSync = 0;
};

// A node chosen from a list of the board description: the number of the
// "ID<n>" element (-1 when none) and its value.
struct _sValNode {
  std::int32_t index = -1;
  float value = 0.0f;
};

// The settings of one AI channel, as the AI property setters store them,
// and the amplifier and calibration values derived from them. Floats that
// may hold a property marker hold its float value (2147482624.0 for
// 0x7FFFFC00, not supported on the channel).
struct BOARD_AI_CHANNEL_PROP {
  // The simulator's channel view reads Used and Mode as the first two raw
  // words of the record.
  union {
    struct {
      std::int32_t Used;
      std::int32_t Mode;
    };
    std::uint32_t Words[2] = {0, 0};
  };
  float RangeMax = 0.0f;
  float RangeMin = 0.0f;
  std::uint32_t RangeUnit = kNoUnitCode;
  float HWRangeMin = 0.0f;
  float HWRangeMax = 0.0f;
  float AmplRange = 0.0f;
  float SpecialGain = 1.0f;
  float SpecialOffset = 0.0f;
  _sValNode RangeDefNode;
  _sValNode BaseCalRangeNode;
  float hpfilter_val = 0.0f;
  std::int32_t InputType = 0;
  BoardValueWithUnit Excitation;
  BoardValueWithUnit ShuntResistance;
  float InputOffset = 0.0f;
  float HWInputOffset = 0.0f;
  std::int32_t LinearisationTable = 0;
  BoardValueWithUnit SensorRes0;
  BoardValueWithUnit OffsetCompensation;
};
struct BOARD_DI_TYPE_PROP {
  std::uint32_t Words[4] = {};
};
struct BOARD_DI_CHANNEL_PROP {
  std::uint32_t Words[8] = {};
  // The mode code: the word after the one of the Used byte.
  std::uint32_t mode() const { return Words[1]; }
};
struct BOARD_CNT_CHANNEL_PROP {
  std::uint32_t Words[16] = {};
  // The mode code: the word after Used and UsedSub.
  std::uint32_t mode() const { return Words[2]; }
};
// The CAN channel settings that the device access layer sends.
struct BOARD_CAN_CHANNEL_PROP_EX {
  std::uint8_t ListenOnly = 0;  // first flag byte
  std::uint8_t Flag2 = 0;       // second flag byte
  std::uint8_t Cnf1 = 0;
  std::uint8_t Cnf2 = 0;
  std::uint8_t Cnf3 = 0;
  std::uint32_t Mode = 0;       // 0, 1 or 2
  std::uint32_t FrameFlag = 0;  // its negation goes with each sent frame
};
struct BOARD_CANFD_CHANNEL_PROP_EX {
  std::uint32_t Words[16] = {};
};
struct BOARD_AREF_CHANNEL_PROP {
  std::uint32_t Mode = 0;
  BoardValueWithUnit Value;
};
struct BOARD_UART_CHANNEL_PROP_EX {
  std::uint32_t Words[8] = {};
  // The mode code: the word after Used.
  std::uint32_t mode() const { return Words[1]; }
};

struct BOARD_UPDATE_STATE {
  std::uint32_t BoardPresent = 0;
  std::uint32_t AcqUpdate = 0;
  std::uint32_t SigRouteUpdate = 0;
  std::uint32_t IntSigUpdate[2] = {0, 0};
  std::uint32_t AiChannel[32][4] = {};
  std::uint32_t DiChannel[64][4] = {};
  std::uint32_t CntChannel[16][4] = {};
  std::uint32_t BdCntChannel[4] = {};
};

struct BOARD_TYPE_INFO {
  std::uint32_t SerialNumber = 0;
  std::uint32_t ConSerialNumber = 0;
  std::uint32_t BaseModel = 0xFFFFFFFFu;
  std::int32_t BaseEEPromResult = 0;
  std::uint32_t BaseVersion = 0xFFFFFFFFu;
  std::uint32_t ConModel = 0xFFFFFFFFu;
  std::uint32_t ConVersion = 0xFFFFFFFFu;
  std::uint32_t BaseFWRevision = 0xFFFFFFFFu;
  std::uint32_t Reserved = 0xFFFFFFFFu;
  std::uint32_t FPGAType = 0;
  std::uint32_t FeatureSet = 0xFFFFFFFFu;
  std::uint32_t FirmwareWord = 0xFFFFFFFFu;
};
inline constexpr std::uint32_t kBreskBaseModel = 0x40000000u;

struct BOARD_SYSTEM_INFO {
  std::int32_t PCIBusNo = -1;
  std::int32_t DevNo = -1;
  std::int32_t SlotNo = -1;
  std::int32_t BoardInternalSegmentNo = -1;
  std::int32_t ChassisNo = -1;
};

struct BOARD_FEATURE_COUNTS {
  std::uint32_t MaxChannelCountAI = 0;
  std::uint32_t MaxChannelCountCNT = 0;
  std::uint32_t MaxChannelCountDiscret = 0;
  std::uint32_t Unused = 0;
  std::uint32_t MaxChannelCountCAN = 0;
  std::uint32_t MaxChannelCountCANFD = 0;
  std::uint32_t MaxChannelCountBoardCNT = 0;
  std::uint32_t MaxChannelCountARef = 0;
  std::uint32_t MaxChannelCountUART = 0;
};

struct BOARD_DECLARED_COUNTS {
  std::uint32_t AI = 0;
  std::uint32_t CNT = 0;
  std::uint32_t Discret = 0;
  std::uint32_t DigitalIO = 0;
  std::uint32_t CAN = 0;
  std::uint32_t CANFD = 0;
  std::uint32_t BoardCNT = 0;
  std::uint32_t ARef = 0;
  std::uint32_t UART = 0;
  std::uint32_t Further[2] = {0, 0};
};

struct BOARD_FEATURE_INFO {
  BOARD_FEATURE_COUNTS Board;
  BOARD_DECLARED_COUNTS Declared;
};

struct BOARD_CHANNEL_GROUPS {
  std::vector<std::uint32_t> AI;
  std::vector<std::uint32_t> ARef;
  std::vector<std::uint32_t> CNT;
  std::vector<std::uint32_t> Discret;
  std::vector<std::uint32_t> BoardCNT;
};

// The levels of a counter signal source: threshold, then retrigger.
struct CounterSignalSourceLevels {
  float threshold = 0.0f;
  float retrigger = 0.0f;
};

// The settings of an analog-output pattern property.
struct AoPatternSetting {
  std::vector<std::uint32_t> values;
  std::string text;
  std::int64_t value = 0;
};

// The first channel number of each channel kind, as the connector EEPROM
// document gives it ("ChannelProperties/ChnNoStart/<kind>"), then a trailer
// that a re-initialisation keeps.
enum class ChannelNumberKind { AI, CNT, BdCNT, Discrete, CAN, CANFD };
inline constexpr std::size_t kChannelNumberKinds = 6;
struct CHANNEL_NUMBER_START {
  std::uint32_t Valid = 0;
  std::uint32_t First = 0;
};
struct BOARD_CHANNEL_OFFSET_INFO {
  CHANNEL_NUMBER_START ChnNoStart[kChannelNumberKinds];
  std::uint8_t Trailer[32] = {};
  CHANNEL_NUMBER_START& of(ChannelNumberKind kind) { return ChnNoStart[static_cast<std::size_t>(kind)]; }
  const CHANNEL_NUMBER_START& of(ChannelNumberKind kind) const { return ChnNoStart[static_cast<std::size_t>(kind)]; }
};
static_assert(sizeof(BOARD_CHANNEL_OFFSET_INFO) == 80);

struct BOARD_PROP {
  plat::HANDLE hDevice = nullptr;
  char DriverName[20] = {};
  char DeviceName[32] = {};
  bool AcqRunning = false;
  bool Opened = false;
  bool LogicalResetDone = false;
  BOARD_TYPE_INFO TypeInfo;
  BOARD_CHANNEL_OFFSET_INFO ChannelOffsetInfo;
  BOARD_SYSTEM_INFO SystemInfo;
  BOARD_FEATURE_INFO FeatureInfo;
  BOARD_ACQUISITION_PROP AcqProp;
  BOARD_REGISTER_FIELD AcqRegisterFields[kAcqRegisterFieldCount];
  BOARD_INT_SIG_PROP IntSigProp;
  BOARD_SIG_ROUTE_PROP SigRouteProp;
  BOARD_AI_CHANNEL_PROP AiChnProp[32];
  BOARD_DI_TYPE_PROP DiTypeProp[2];
  BOARD_DI_CHANNEL_PROP DiChnProp[64];
  BOARD_CNT_CHANNEL_PROP CntChnProp[16];
  BOARD_CNT_CHANNEL_PROP BdCntChnProp;
  BOARD_CAN_CHANNEL_PROP_EX CanChnProp[4];
  BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp[4];
  BOARD_AREF_CHANNEL_PROP ARefChnProp;
  BOARD_UART_CHANNEL_PROP_EX UartChnProp[4];
  BOARD_UPDATE_STATE UpdateState;
  BOARD_CHANNEL_GROUPS ChannelGroups;
  // Built from the property model: the counter signal-source levels by
  // source name (emptied on reset), the analog-output constant defaults and
  // pattern settings by property name (kept on reset).
  std::map<std::string, CounterSignalSourceLevels> CntChannelMap;
  std::map<std::string, std::int64_t> AoConstantValues;
  std::map<std::string, AoPatternSetting> AoPatternMemory;
  std::int32_t DeviceIndex = -1;
  // The board-counter channel number; -1 while not yet known.
  std::int32_t BoardCntChannelNo = -1;
  bool NoDeviceAccess = false;
  bool Simulated = false;
};

extern BOARD_PROP g_boardProps[kBoardPropCount];

class KorvaBoardMgr;
// Resets one record to its defaults; the later routing fields and the two
// analog-output maps keep their contents. The board manager argument is the
// caller's and is not used by the reset itself.
void initBoardProp(KorvaBoardMgr* manager, BOARD_PROP& record);
