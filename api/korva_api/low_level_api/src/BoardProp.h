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

// The acquisition block: the board-wide acquisition, timing and
// system-time settings. Coded fields hold the value bits of their value
// name (or a marker whole); float fields a marker as its float
// (2147482624.0 for 0x7FFFFC00, not used on the board).
struct BOARD_ACQUISITION_PROP {
  float SystemClk = 0.0f;
  std::uint32_t SampleRateDivider = 0;
  std::uint32_t OverSampling = 0;
  std::uint32_t StartCounter = 0;
  BoardValueWithUnit StartDelay;
  std::uint32_t OperationMode = 0;
  std::uint32_t ExtTrigger = 0;
  std::uint32_t ExtClk = 0;
  std::uint32_t StartCondition = 0;
  std::uint32_t syncDmaEnabled = 0;
  std::uint32_t ClockSelect = 0;
  std::uint32_t TimeSource = 0;
  std::uint32_t OptionIrig = 0;
  std::uint32_t OptionGPS = 0;
  float OptionGPSUart = 0.0f;
  std::uint32_t OptionExtClkSrc = 0;
  float OptionExtClkDiv = 0.0f;
  std::uint32_t IrigOut = 0;
  // The year, the day of the year (1 for 1 January), the second of the day.
  float Year = 0.0f;
  float Day = 0.0f;
  float Second = 0.0f;
  std::uint32_t SubSecCode = 0;
  float SubSecValue = 0.0f;
  // Seconds and nanoseconds since 1970-01-01 00:00 UTC.
  std::uint32_t SystemTime[2] = {0, 0};
  std::uint32_t AcqStartTime[2] = {0, 0};
  std::uint32_t Enable = 0;
  float PropCoeff = 0.0f;
  float IntCoeff = 0.0f;
  float ControlValue = 0.0f;
  BoardValueWithUnit CorrLimit;
  std::uint32_t DelayCompCode = 0;
  float DelayComp = 0.0f;
  float IrigOutDelayComp = 0.0f;
  float FilterExtClk = 0.0f;
  float FilterExtTrg = 0.0f;
};

// One sample-rate block of the clock chain: index 0 the acquisition (and
// the analog inputs' resolution), 1 the output (and the analog outputs').
// The divisor is what the clock path programs; 0 until then. The board's
// sample counters size their refresh countdown from the acquisition rate.
// The skip factor divides the board's sample counter into delivered scans
// (0 and 1: no division).
struct BOARD_SAMPLE_RATE_INFO {
  float SampleRate = 0.0f;
  std::uint32_t Resolution = 0;
  std::uint32_t ClockDivisor = 0;
  std::uint32_t SkipFactor = 0;
};

// One routed signal.
struct BOARD_SIG_ROUTE_PROP {
  std::uint32_t Source = 0;  // value of the signal-source kind
  std::uint8_t Inverted = 0;
  std::uint32_t GlitchFilt = 0;
};

// One internal signal.
struct BOARD_INT_SIG_PROP {
  std::uint32_t Source = 0;
  std::uint8_t Inverted = 0;
  std::uint32_t GlitchFilt = 0;
  std::uint32_t Divider = 0;
  std::uint32_t DivHigh = 0;
  std::uint8_t InvertedInput = 0;
  std::uint8_t StartSync = 0;
};

// One frequency output. Its first three fields lie where those of a routed
// signal lie, so that the routing setter of "Inverted" serves it too.
struct BOARD_FREQ_OUT_PROP {
  std::uint32_t TrigSource = 0;
  std::uint8_t Inverted = 0;
  std::uint32_t Divider = 0;
  std::uint32_t ClkInterval = 0;
  std::uint32_t ClkDenom = 0;
  std::uint32_t ClkNum = 0;
  std::uint32_t ContinuousOutput = 0;
};
static_assert(offsetof(BOARD_FREQ_OUT_PROP, Inverted) == offsetof(BOARD_SIG_ROUTE_PROP, Inverted));

// The routing entries of a board, in their fixed order, followed by the
// two internal signals and the two frequency outputs.
struct BOARD_SIG_ROUTING {
  BOARD_SIG_ROUTE_PROP AcqClk;
  BOARD_SIG_ROUTE_PROP AcqStart;
  BOARD_SIG_ROUTE_PROP AcqSync;
  BOARD_SIG_ROUTE_PROP Trig[8];
  BOARD_SIG_ROUTE_PROP TrigIn[8];
  BOARD_SIG_ROUTE_PROP TrigOut[8];
  BOARD_SIG_ROUTE_PROP SyncOut[8];
  BOARD_SIG_ROUTE_PROP Star[13];
  BOARD_SIG_ROUTE_PROP Lbr[8];
  BOARD_SIG_ROUTE_PROP ExtSync[32];
  BOARD_SIG_ROUTE_PROP Clk1Out;
  BOARD_SIG_ROUTE_PROP IrigIO;
  BOARD_SIG_ROUTE_PROP Aux;
  BOARD_SIG_ROUTE_PROP StarHub;
  BOARD_INT_SIG_PROP IntSig[2];
  BOARD_FREQ_OUT_PROP FreqOut[2];
};

// The acquisition clock chain as the clock path and the PLL programming
// leave it.
struct BOARD_CLOCK_CHAIN {
  std::uint32_t P = 0;
  std::uint32_t Q = 0;
  std::uint32_t PDiv = 0;
  double PllClk = 0.0;
  std::uint32_t ACQ_SRC_DIV = 0;
  std::uint32_t Skipper = 0;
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
  BOARD_SAMPLE_RATE_INFO SampleRateInfo[2];
  BOARD_SIG_ROUTING SigRouting;
  BOARD_CLOCK_CHAIN ClockChain;
  BOARD_REGISTER_FIELD AcqRegisterFields[kAcqRegisterFieldCount];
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
// Resets one record to its defaults; the frequency outputs' trigger source
// and divider and the two analog-output maps keep their contents. The board
// manager argument is the caller's and is not used by the reset itself.
void initBoardProp(KorvaBoardMgr* manager, BOARD_PROP& record);
