// The limit monitor of AI channels 0..7: a 12-bit I2C converter per pair of
// channels on the FPGA I2C bus of channel 0 (channels 0..3) or channel 4
// (channels 4..7), watching each channel's positive and negative input
// against a low and a high limit. The items read it back at once, raw
// ("InputPos", "InputNeg", hexadecimal) or scaled with the monitor
// calibration of the base EEPROM ("InputPosScaled", "InputNegScaled",
// "LimitsPosScaled", "LimitsNegScaled").
#pragma once

#include <cstdint>
#include <string>

// The bus steps a read uses; the library's own by default, a script in tests.
struct LimitMonitorBus {
  int (*selectBus)(int board, int mask);
  int (*writeStartNoStop)(int board, uint32_t data);
  int (*writeNoStartNoStop)(int board, uint32_t data);
  int (*writeNoStartStop)(int board, uint32_t data);
  int (*readNoStartNoStop)(int board, int* data);
  int (*readNoStartStop)(int board, int* data);
  void (*waitMs)(uint32_t milliseconds);
  // The calibration: references (item 1 first), then the channel's codes
  // at them (positive input item 1, item 0, negative input item 1, item 0).
  int (*references)(int board, int* high, int* low);
  int (*channelCodes)(int board, int channel, int* pos1, int* pos0, int* neg1, int* neg0);
  // Whether the board has the monitor: its description names the converter
  // ("BoardSetup/BaseBoard/Devices/LimitMonitor"). Without it the items
  // answer -121010 and reach no chip, as another chip may sit at the
  // converter's addresses.
  bool (*present)(int board);
};
const LimitMonitorBus& libraryLimitMonitorBus();

inline constexpr int kMonitorPositiveInput = 1;
inline constexpr int kMonitorNegativeInput = 2;

// One conversion of the input (kind 1 positive, 2 negative): the 12-bit
// code into *value. 100007 without value; the bus selection's code when it
// fails; 100010 for a channel above 7 or another kind; else the last
// failed step's code (every step runs, the configuration is restored).
int ReadLimitMonitorADC(int nBoardNo, int nChannelNo, int kind, int* value);
int ReadLimitMonitorADC(const LimitMonitorBus& bus, int nBoardNo, int nChannelNo, int kind, int* value);
// The input's low and high limit registers, by the same rules.
int ReadLimitMonitorLimit(int nBoardNo, int nChannelNo, int kind, int* low, int* high);
int ReadLimitMonitorLimit(const LimitMonitorBus& bus, int nBoardNo, int nChannelNo, int kind, int* low, int* high);

enum class LimitMonitorItem { Input, InputScaled, Limits };
// An item's text for the input kind; a failure leaves sval unchanged,
// a scaled item without valid calibration answers the calibration read's
// code (100010 for two equal codes).
int getLimitMonitorItem(const LimitMonitorBus& bus, LimitMonitorItem item, int kind, int nBoardNo, int nChannelNo,
                        std::string& sval);

int GetInputPositiveADC_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetInputNegativeADC_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetInputPositiveADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetInputNegativeADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetLimitsPositiveADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetLimitsNegativeADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval);
