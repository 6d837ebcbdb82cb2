// The parsed parts of a string-command target and the numbers that name what
// a target addresses.
#pragma once
#include <cstdint>
#include <string>

// One parsed part of a target string. The parser yields two: the Target
// (board, enclosure or library area; kind 0) and the SubTarget (what below
// it is addressed; kind from the matched keyword row).
struct TargetInfo {
  int32_t kind = 0;
  // The index written after the keyword, or the row's fixed index, or one
  // of the selectors below.
  int32_t nNo = 0;
  // The keyword as written, trailing digits removed (given back for a
  // second-level row that takes no index).
  std::string text;
  // The keyword of the matched table row, as the table holds it.
  std::string keyword;
};

// Selectors in TargetInfo::nNo. They share the integer space with indices
// and are told apart by context only.
inline constexpr int32_t kAllChannels = 100000;
inline constexpr int32_t kChannelGroup = 100001;
inline constexpr int32_t kAllBoards = 100010;

// What a target addresses; selects the property table. Values are fixed:
// hosts' targets and every owner's table rely on them.
namespace TargetKind {
inline constexpr int32_t Root = 0;
inline constexpr int32_t Unparsed = 1;
inline constexpr int32_t AI = 2;
inline constexpr int32_t CNT = 3;
inline constexpr int32_t CounterSignalSources = 4;
inline constexpr int32_t SourceChannelConst = 5;
inline constexpr int32_t FGenProperties = 6;
inline constexpr int32_t Discret = 8;
inline constexpr int32_t BoardCNT = 9;
inline constexpr int32_t CAN = 10;
inline constexpr int32_t CANFD = 11;
inline constexpr int32_t UART = 12;
inline constexpr int32_t ARef = 13;
inline constexpr int32_t BoardInfo = 14;
inline constexpr int32_t Enclosure = 15;
inline constexpr int32_t EnclosureOptions = 16;
inline constexpr int32_t AIWhole = 17;
inline constexpr int32_t CNTWhole = 18;
inline constexpr int32_t DiscretWhole = 19;
inline constexpr int32_t BoardCNTWhole = 20;
inline constexpr int32_t CANWhole = 21;
inline constexpr int32_t CANFDWhole = 22;
inline constexpr int32_t DriverApi = 23;
inline constexpr int32_t DriverSys = 24;
inline constexpr int32_t System = 25;
inline constexpr int32_t SystemFolder = 26;
inline constexpr int32_t DriverApiConfig = 27;
inline constexpr int32_t DriverSystemSim = 28;
inline constexpr int32_t BaseEEPROMDocument = 29;
inline constexpr int32_t ConEEPROMDocument = 30;
inline constexpr int32_t BoardPropertiesDocument = 31;
inline constexpr int32_t EnclosurePropertiesDocument = 32;
inline constexpr int32_t SelfCalEEPROMDocument = 33;
inline constexpr int32_t AITedsExDocument = 34;
inline constexpr int32_t I2C = 35;
inline constexpr int32_t AcqProp = 36;
inline constexpr int32_t AcqTiming = 37;
inline constexpr int32_t AcqSystemTime = 38;
inline constexpr int32_t AcqStartTime = 39;
inline constexpr int32_t SyncIn = 40;
inline constexpr int32_t SyncOut = 41;
inline constexpr int32_t TrigLine = 42;
inline constexpr int32_t Star = 43;
inline constexpr int32_t StarHub = 44;
inline constexpr int32_t Aux = 45;
inline constexpr int32_t LocalBus = 46;
inline constexpr int32_t IntSig = 47;
inline constexpr int32_t FreqOut = 48;
inline constexpr int32_t AcqSync = 49;
inline constexpr int32_t AcqStart = 50;
inline constexpr int32_t AcqClk = 51;
inline constexpr int32_t ExtSync = 52;
inline constexpr int32_t IrigIO = 53;
inline constexpr int32_t Clk1Out = 54;
inline constexpr int32_t ListingBaseEEPROM = 55;
inline constexpr int32_t ListingConEEPROM = 56;
inline constexpr int32_t DeviceEEPROM = 57;
inline constexpr int32_t ListingKey2Name = 58;
inline constexpr int32_t ListingRaw = 59;
inline constexpr int32_t CrossBoardSamplingRates = 60;
inline constexpr int32_t Firmware = 61;
inline constexpr int32_t EnclosureListingRaw = 62;
inline constexpr int32_t EnclosureListingKey2Name = 63;
inline constexpr int32_t VirtualEnclosure = 64;
inline constexpr int32_t VirtualBoard = 65;
inline constexpr int32_t FirmwareListing = 66;
inline constexpr int32_t ListingPeripherals = 67;
inline constexpr int32_t PeripheralDocument = 68;
inline constexpr int32_t ChannelAll = 69;
inline constexpr int32_t FPGA = 70;
}  // namespace TargetKind
