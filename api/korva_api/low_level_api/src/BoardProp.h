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
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "BoardSyncRecords.h"
#include "ValueUnit.h"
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
// The divisor is the oversampling factor the clock path programs (0 until
// then): the converter runs that many times faster than the scans, so the
// board's sample counter, which counts converter clocks, divides by it into
// delivered scans (0 and 1: no division). The board's sample counters size
// their refresh countdown from the acquisition rate.
struct BOARD_SAMPLE_RATE_INFO {
  float SampleRate = 0.0f;
  std::uint32_t Resolution = 0;
  std::uint32_t ClockDivisor = 0;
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

// One calibration selection a family updater fills: an index and a value;
// {-1, NaN} when none is selected.
struct BOARD_CAL_SELECTION {
  std::int32_t Index = -1;
  float Value = std::numeric_limits<float>::quiet_NaN();
};

// The settings of one AI channel (also of an analog-output channel, whose
// items share the record), as the AI property setters store them, and the
// amplifier and calibration values derived from them. All fields up to the
// two not-used states at the end are 32 bits wide. A code field holds the
// value number n of its value-name kind or a whole marker (0x7FFFFC00 not
// supported on the channel, 0x7FFFF800, 0x7FFFF400, 0x7FFFF200,
// 0x7FFFF100); a float field holds a marker as its float (2147482624.0 for
// 0x7FFFFC00); a value with unit holds it as its value. The range and the
// excitation, whose values a host writes in any unit of their kind (and so
// may write the marker's number, 2147482624 nV being 2.1 V), keep "not
// supported on the channel" as a state of its own beside the value. The
// simulator's channel view reads Used and Mode.
struct BOARD_AI_CHANNEL_PROP {
  std::uint32_t Used = 0;
  std::uint32_t Mode = 0;
  float RangeMax = 0.0f;
  float RangeMin = 0.0f;
  std::uint32_t RangeUnit = kNoUnitCode;
  float HWRangeMin = 0.0f;
  float HWRangeMax = 0.0f;
  float AmplRange = 0.0f;
  float SpecialGain = 1.0f;
  float SpecialOffset = 0.0f;
  // The hardware range of "Variable/RangeDef" and the calibrated ADC range
  // of the base EEPROM's calibration method that serve the channel, as the
  // family's AI updater chose them.
  BOARD_CAL_SELECTION RangeDefNode;
  BOARD_CAL_SELECTION BaseCalRangeNode;
  float LPFilterVal = 0.0f;
  std::uint32_t LPFilterType = 0;
  std::uint32_t LPFilterOrder = 0;
  float HPFilterVal = 0.0f;
  std::uint32_t HPFilterType = 0;
  std::uint32_t HPFilterOrder = 0;
  float IIRFilterVal = 0.0f;
  std::uint32_t IIRFilterType = 0;
  std::uint32_t IIRFilterOrder = 0;
  std::uint32_t IIRFilterDelay = 0;
  std::uint32_t IIRFilterDelayCompensation = 0;
  float HPIIRFilterVal = 0.0f;
  std::uint32_t HPIIRFilterType = 0;
  std::uint32_t HPIIRFilterOrder = 0;
  std::uint32_t FIRAdvAntiAliasing = 0;
  std::uint32_t FIRType = 0;
  // Elements 0..2 are items; element 3 is not used.
  float FIRLowCutOffFreq[4] = {};
  float FIRHighCutOffFreq[4] = {};
  std::uint32_t FIRSkipper[4] = {};
  std::uint32_t FIRWindow = 0;
  std::uint32_t FIRTapsLength = 0;
  std::uint32_t FIRDelayCompensation = 0;
  float FIRDelay = 0.0f;
  float FIRPassFreq = 0.0f;
  std::uint32_t InputType = 0;
  float Excitation = 0.0f;
  std::uint32_t ExcitationUnit = kNoUnitCode;
  float BridgeResistance = 0.0f;
  std::uint32_t ShuntType = 0;
  VALUEUNIT ShuntResistance{0.0f, kNoUnitCode};
  VALUEUNIT ShuntTarget{0.0f, kNoUnitCode};
  VALUEUNIT PowerPeak{0.0f, kNoUnitCode};
  VALUEUNIT PowerContinous{0.0f, kNoUnitCode};
  float InputOffset = 0.0f;
  float HWInputOffset = 0.0f;
  std::uint32_t SensorType = 0;
  std::uint32_t LinearisationTable = 0;
  VALUEUNIT SensorRes0{0.0f, kNoUnitCode};
  std::uint32_t AdcMode = 0;
  std::uint32_t AdcMaxSampleRate = 0;
  float AdcPhaseCompensation = 0.0f;
  VALUEUNIT DelayCompensation{0.0f, kNoUnitCode};
  VALUEUNIT EffectiveDelayCompensation{0.0f, kNoUnitCode};
  VALUEUNIT OffsetCompensation{0.0f, kNoUnitCode};
  std::uint32_t ModuleSerialNumber = 0;
  std::uint32_t InputImpedance = 0;
  std::uint32_t ZeroPaddingMode = 0;
  std::uint32_t Upsampling = 0;
  std::uint32_t OutputMode = 0;
  std::uint32_t SourceChannel_A = 0;
  std::uint32_t SourceChannel_B = 0;
  std::uint32_t MathOperation = 0;
  std::uint32_t OutputValueType = 0;
  std::uint32_t OutputValueWindowType = 0;
  VALUEUNIT OutputValueWindow{0.0f, kNoUnitCode};
  float FullScaleGain = 0.0f;
  std::uint32_t Direction = 0;
  std::uint32_t Waveform = 0;
  VALUEUNIT Phase{0.0f, kNoUnitCode};
  VALUEUNIT Frequency{0.0f, kNoUnitCode};
  VALUEUNIT DutyCycle{0.0f, kNoUnitCode};
  VALUEUNIT Symmetry{0.0f, kNoUnitCode};
  VALUEUNIT Amplitude{0.0f, kNoUnitCode};
  VALUEUNIT Offset{0.0f, kNoUnitCode};
  std::uint32_t AutoRanging = 0;
  float SmallRangeSampleCount = 0.0f;
  VALUEUNIT SensorSupply{0.0f, kNoUnitCode};
  std::uint32_t SampleRateDivider = 0;
  float Coefficient[9] = {};
  // The channel's mode has no range (RangeMin, RangeMax and RangeUnit then
  // mean nothing), or no excitation (Excitation and ExcitationUnit).
  bool RangeNotUsed = false;
  bool ExcitationNotUsed = false;
};
using tagBOARD_AI_CHANNEL_PROP = BOARD_AI_CHANNEL_PROP;

// The update entry of one AI or analog-reference channel. A setter raises
// UpdateNeeded after it stored a value; the update pass processes the
// channel, clears it, and handles PostUpdateNeeded after the longest
// PostUpdateWaitMs. FamilyState is the family updater's own word;
// PanelState the connector-panel bits last written for the channel by a
// family with a panel (kPanelNotWritten until the first write succeeds).
inline constexpr std::uint32_t kPanelNotWritten = 0xFFFFFFFFu;
struct BOARD_CHANNEL_UPDATE_ENTRY {
  std::uint8_t UpdateNeeded = 0;
  std::uint8_t PostUpdateNeeded = 0;
  std::int32_t PostUpdateWaitMs = 0;
  std::uint32_t FamilyState = 0;
  std::uint32_t PanelState = kPanelNotWritten;
};
inline constexpr int kARefUpdateEntryCount = 4;
// One discrete channel; the two DIO bus records have the same shape (only
// their Used byte is written, by the discrete update). Code-valued fields
// hold the low 16 bits of the digital keyword codes or a marker.
struct BOARD_DI_CHANNEL_PROP {
  std::uint8_t Used = 0;  // 1 in use
  std::uint32_t Mode = 0;
  std::uint8_t Flag = 0;        // set by no property
  float Filter = 0.0f;          // glitch filter; the not-supported marker when none
  std::uint32_t Direction = 0;  // 1 input, 2 output, 3 input and output
  float Threshold = 0.0f;
  float ReTrigger = 0.0f;
  std::uint32_t SampleRateDivider = 0;
  VALUEUNIT Frequency{0.0f, kNoUnitCode};
  std::uint32_t ContinuousOutput = 0;
  std::uint32_t InvertSignal = 0;
  std::uint32_t IrigCode = 0;
  std::uint32_t IrigSource = 0;
  std::uint32_t Source = 0;
  std::uint32_t mode() const { return Mode; }
};
static_assert(sizeof(BOARD_DI_CHANNEL_PROP) == 60);
// One counter channel, and in the same shape the board counter (whose
// SupportTEDS word the counters leave unused). Code-valued words hold the
// low 16 bits of the keyword codes or a marker; the others are floats.
struct BOARD_CNT_CHANNEL_PROP {
  std::uint32_t Used = 0;
  std::uint32_t UsedSub = 0;
  std::uint32_t Mode = 0;
  float Threshold = 0.0f;
  float ReTrigger = 0.0f;
  std::uint32_t Reserved = 0;
  std::uint32_t SourceA = 0;
  std::uint32_t InvertedA = 0;
  float FilterA = 0.0f;
  float ThresholdA = 0.0f;
  float ReTriggerA = 0.0f;
  float HPFilterA = 0.0f;
  std::uint32_t SourceB = 0;
  std::uint32_t InvertedB = 0;
  float FilterB = 0.0f;
  float ThresholdB = 0.0f;
  float ReTriggerB = 0.0f;
  float HPFilterB = 0.0f;
  std::uint32_t SourceZ = 0;
  std::uint32_t InvertedZ = 0;
  float FilterZ = 0.0f;
  float ThresholdZ = 0.0f;
  float ReTriggerZ = 0.0f;
  float HPFilterZ = 0.0f;
  std::uint32_t CountDown = 0;
  std::uint32_t Reset = 0;
  std::uint32_t RepeatLastVal = 0;
  std::uint32_t EncoderMode = 0;
  std::uint32_t EncoderReset = 0;
  std::uint32_t ModeSub = 0;
  std::uint32_t InputSub = 0;
  std::uint32_t SupportTEDS = 0;
  std::uint32_t SampleRateDivider = 0;
  std::uint32_t mode() const { return Mode; }
};
static_assert(sizeof(BOARD_CNT_CHANNEL_PROP) == 33 * 4);
// The CAN channel settings: what the string properties store, what the
// update pass hands to the CAN back end, and the controller bytes the device
// access layer sends.
struct BOARD_CAN_CHANNEL_PROP_EX {
  std::uint32_t Used = 0;
  std::uint32_t Mode = 0;      // the device layer's sync-counter setting: 0, 1 or 2
  std::uint32_t BaudRate = 0;  // bit/s
  std::uint32_t ListenOnly = 0;
  std::uint32_t Termination = 0;
  std::uint32_t PhyLayer = 0;
  std::uint32_t SyncCounter = 0;
  std::uint32_t Loopback = 0;
  std::uint32_t WriteFrameRetransmit = 0;
  // The three bit-timing register bytes the CAN back end computes, then the
  // second flag byte.
  std::uint8_t Cnf1 = 0;
  std::uint8_t Cnf2 = 0;
  std::uint8_t Cnf3 = 0;
  std::uint8_t Flag2 = 0;
  std::uint32_t FrameFlag = 0;  // its negation goes with each sent frame
  std::uint32_t StatusMessages = 0;
};
// One phase of a CAN FD channel's bit timing.
struct BOARD_CANFD_BIT_TIMING {
  float SamplePoint = 0.0f;  // a fraction: 87.5 % is 0.875
  std::int32_t Prescaler = 0;
  std::int32_t BTL = 0;  // bit length in time quanta
  std::int32_t TSeg1 = 0;
  std::int32_t TSeg2 = 0;
};
struct BOARD_CANFD_CHANNEL_PROP_EX {
  std::uint32_t Used = 0;
  std::uint32_t Mode = 0;
  std::uint32_t BaudRate = 0;      // nominal bit rate, bit/s
  std::uint32_t BaudRateHigh = 0;  // data-phase bit rate, bit/s
  std::uint32_t ListenOnly = 0;
  std::uint32_t Termination = 0;
  std::uint32_t PhyLayer = 0;
  std::uint32_t SyncCounter = 0;
  std::uint32_t Loopback = 0;
  std::uint32_t WriteFrameRetransmit = 0;
  std::uint32_t Reserved = 0;
  BOARD_CANFD_BIT_TIMING BitTiming;      // nominal phase
  BOARD_CANFD_BIT_TIMING BitTimingHigh;  // data phase
  std::uint32_t TxSelfAcknowledge = 0;
  std::uint32_t StatusMessages = 0;
  std::uint32_t mode() const { return Mode; }
};
struct BOARD_AREF_CHANNEL_PROP {
  std::uint32_t Mode = 0;
  BoardValueWithUnit Value;
  // The mode has no value to set: a state of its own, as any number with a
  // unit a host writes is a value.
  bool ValueNotUsed = false;
};
// A UART channel: the low 16 bits of the UART keyword codes, the rates in
// bit/s.
struct BOARD_UART_CHANNEL_PROP_EX {
  std::uint32_t Used = 0;
  std::uint32_t Mode = 0;  // 1 "Raw", 2 "NMEA"
  std::uint32_t BaudRate = 0;
  // The rate at which the attached receiver was last heard; 0 while none is
  // known. Only the receiver baud negotiation reads and writes it.
  std::uint32_t LastReceiverBaudRate = 0;
  std::uint32_t Reserved[3] = {0, 0, 0};
  std::uint32_t SyncCounter = 0;
  std::uint32_t ReceiverDynamic = 0;
  std::uint32_t PositionSmoothing = 0;
  std::uint32_t SBAS = 0;
  std::uint32_t VelocityType = 0;
  // Selection and update rate of the NMEA messages zda, gga, gll, gsa, gsv,
  // rmc and vtg, in pairs.
  std::uint32_t Messages[14] = {};
  std::uint32_t mode() const { return Mode; }
};
static_assert(sizeof(BOARD_UART_CHANNEL_PROP_EX) == 104);

struct BOARD_UPDATE_STATE {
  std::uint32_t BoardPresent = 0;
  std::uint32_t AcqUpdate = 0;
  std::uint32_t SigRouteUpdate = 0;
  std::uint32_t IntSigUpdate[2] = {0, 0};
  BOARD_CHANNEL_UPDATE_ENTRY AiChannel[32];
  BOARD_CHANNEL_UPDATE_ENTRY ARefChannel[kARefUpdateEntryCount];
  // The update-needed bytes of the discrete, counter and board-counter
  // channels (1: settings changed since they were last written).
  std::uint8_t DiChannel[64] = {};
  std::uint8_t CntChannel[16] = {};
  std::uint8_t BdCntChannel[4] = {};
  // The update-needed bytes of the CAN, CAN FD and UART channels.
  std::uint8_t CanChannel[4] = {};
  std::uint8_t CanFdChannel[4] = {};
  std::uint8_t UartChannel[4] = {};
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
  // The synchronisation input, then the output connectors AUX, BNC and
  // RJ45 (SyncOutConnectorSlot).
  BOARD_ACQUISITION_SYNC_IN_PROP SyncInProp;
  BOARD_ACQUISITION_SYNC_OUT_PROP SyncOutProp[kSyncOutConnectorCount];
  BOARD_SAMPLE_RATE_INFO SampleRateInfo[2];
  BOARD_SIG_ROUTING SigRouting;
  BOARD_CLOCK_CHAIN ClockChain;
  BOARD_REGISTER_FIELD AcqRegisterFields[kAcqRegisterFieldCount];
  BOARD_AI_CHANNEL_PROP AiChnProp[32];
  BOARD_DI_CHANNEL_PROP DiTypeProp[2];  // the DIO buses: channels 0..31, 32..63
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
  // The internal-reference value code and the reference mode code of the
  // numeric commands; read by the lock-free gets through std::atomic_ref.
  std::int32_t IntRefValIndex = 0;
  std::int32_t RefMode = 0;
  bool NoDeviceAccess = false;
  bool Simulated = false;
};

extern BOARD_PROP g_boardProps[kBoardPropCount];

class KorvaBoardMgr;
// Resets one record to its defaults; the frequency outputs' trigger source
// and divider and the two analog-output maps keep their contents. The board
// manager argument is the caller's and is not used by the reset itself.
void initBoardProp(KorvaBoardMgr* manager, BOARD_PROP& record);
