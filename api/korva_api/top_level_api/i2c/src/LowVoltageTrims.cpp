// The C-trim and potentiometers of the 41xx low-voltage channels, the
// expander control bits and the limit monitor of the 5212 acceleration
// board.
#include "LowVoltageTrims.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "I2CBus.h"
#include "I2CReporting.h"
#include "InternalI2C.h"
#include "OnBoardChips.h"
#include "WaitClock.h"
#include "signatures/OnBoardDeviceSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

constexpr int kChannelExpander = 0x44;
constexpr std::uint32_t kCTrimSelected = 1u << 4;
constexpr std::uint32_t kCTrimStep = 1u << 5;
constexpr int kGainPoti = 1;
constexpr int kOffsetPoti = 0;
constexpr int kLimitMonitorAttempts = 10;
constexpr int kLimitMonitorHysteresis = 2;

// 256 for a board outside the records, 100007 for a channel without its
// own bus; else 0.
int checkLowVoltageChannel(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  return channel < 0 || channel > 7 ? ERR_PARAM_INVALID : 0;
}

template <class Scope>
int sendExpanderCopy(Scope& trace, int board, int channel, std::uint32_t busMask, std::uint32_t setBits,
                     std::uint32_t clearedBits) {
  if (int rc = checkLowVoltageChannel(board, channel)) return korva_i2c::reportResult(trace, rc);
  const std::uint32_t word = (channelExpanderWord(board, channel) & ~clearedBits) | setBits;
  return korva_i2c::reportResult(trace, i2c_generic::Set_TCA6424_Data(board, kChannelExpander, busMask, word));
}

int setTrimPoti(const char* name, int board, int channel, int potiAddress, int regval) {
  korva_trace::TrimPotiTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, regval);
  if (int rc = checkLowVoltageChannel(board, channel)) return korva_i2c::reportResult(trace, rc);
  korva_i2c::reportResult(trace, I2C_SetChnClkSource(board, static_cast<int>(I2C_GetChnClkSourceMask(channel))));
  const int rc = I2C_SetAD5245(board, potiAddress, static_cast<std::uint8_t>(regval));
  if (rc > 0) korva_i2c::reportResult(trace, rc);
  return rc;
}

// One bit of the word: 1 clears, 0 sets, anything else keeps.
void applyControlFlag(std::uint32_t& word, std::uint32_t bit, int flag) {
  if (flag == 1) word &= ~bit;
  if (flag == 0) word |= bit;
}

// Limit code of a voltage on one monitor input, held to the 12-bit range.
int limitCode(double volts, double slope, double offset) {
  const double code = std::trunc(volts * slope + offset);
  return static_cast<int>(std::clamp(code, 0.0, 4095.0));
}

// The monitor registers of one input: low, high, hysteresis.
struct MonitorRegisters {
  int first;
  std::array<int, 3> values;
};

// One register write: START with the address, the register, bits 8..11,
// bits 0..7 with STOP. Every byte is sent; false when any failed.
bool writeMonitorRegister(int board, std::uint8_t address, int reg, int value) {
  bool ok = VemaI2C_WriteStartNoStop(board, address) == 0;
  ok &= VemaI2C_WriteNoStartNoStop(board, static_cast<std::uint32_t>(reg)) == 0;
  ok &= VemaI2C_WriteNoStartNoStop(board, static_cast<std::uint32_t>(value >> 8 & 0x0F)) == 0;
  ok &= VemaI2C_WriteNoStartStop(board, static_cast<std::uint32_t>(value & 0xFF)) == 0;
  return ok;
}

}  // namespace

std::uint32_t& channelExpanderWord(int board, int channel) {
  return g_boardProps[board].UpdateState.AiChannel[channel].FamilyState;
}

int KorvaLV_SelectCTrimm(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_SelectCTrimm", boardno,
                                           channelno);
  return sendExpanderCopy(trace, boardno, channelno, I2C_GetChnClkSourceMask(channelno), kCTrimSelected, 0);
}

int KorvaLV_DeselectCTrimm(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_DeselectCTrimm", boardno,
                                           channelno);
  return sendExpanderCopy(trace, boardno, channelno, I2C_GetChnClkSourceMask(channelno), 0, kCTrimSelected);
}

int KorvaLV_SetCTrimDat(int boardno, int channelno, int high, int selected) {
  korva_trace::CTrimmDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_SetCTrimDat", boardno, channelno,
                                     high, selected);
  const std::uint32_t set = (high != 0 ? kCTrimStep : 0) | (selected != 0 ? kCTrimSelected : 0);
  return sendExpanderCopy(trace, boardno, channelno, 0, set, kCTrimStep | kCTrimSelected);
}

int KorvaLV_SetCTRIMM(int boardno, int channelno, int steps) {
  korva_trace::CTrimmStepsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_SetCTRIMM", boardno, channelno,
                                      steps);
  if (int rc = checkLowVoltageChannel(boardno, channelno)) return korva_i2c::reportResult(trace, rc);
  // The first error stays; every step runs so that the trim always ends
  // deselected.
  int firstError = 0;
  const auto step = [&](int rc) {
    korva_i2c::reportResult(trace, rc);
    if (rc > 0 && firstError == 0) firstError = rc;
  };
  step(I2C_SetChnClkSource(boardno, static_cast<int>(I2C_GetChnClkSourceMask(channelno))));
  step(KorvaLV_SetCTrimDat(boardno, channelno, 0, 0));
  step(KorvaLV_SelectCTrimm(boardno, channelno));
  korva::waitClock().sleepMs(1);
  for (int i = 0; i < steps; ++i) {
    step(KorvaLV_SetCTrimDat(boardno, channelno, 1, 1));
    step(KorvaLV_SetCTrimDat(boardno, channelno, 0, 1));
  }
  const int deselected = KorvaLV_DeselectCTrimm(boardno, channelno);
  step(deselected);
  return firstError != 0 ? firstError : deselected;
}

int KorvaLV_SetGainPoti(int boardno, int channelno, int regval) {
  return setTrimPoti("KorvaLV_SetGainPoti", boardno, channelno, kGainPoti, regval);
}

int KorvaLV_SetOffsetPoti(int boardno, int channelno, int regval) {
  return setTrimPoti("KorvaLV_SetOffsetPoti", boardno, channelno, kOffsetPoti, regval);
}

int ShiftReg_SetControlBits(int, int, int flagA, int flagB, std::uint32_t* word) {
  if (word == nullptr) return ERR_INTERNAL_ERROR;
  applyControlFlag(*word, 1u << 17, flagA);
  applyControlFlag(*word, 1u << 16, flagB);
  return ERR_NONE;
}

int SetLimitMonitor(int nBoardNo, int nChannelNo, std::uint32_t i2cclk, float INp_high, float INp_low, float INn_high,
                    float INn_low) {
  korva_trace::LimitMonitorSetTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetLimitMonitor", nBoardNo,
                                          nChannelNo, INp_high, INp_low, INn_high, INn_low);
  korva_i2c::writeCallRecord(trace);
  if (nChannelNo < 0 || nChannelNo > 7) return korva_i2c::reportResult(trace, ERR_PARAM_INVALID);
  const auto address = static_cast<std::uint8_t>(nChannelNo % 4 < 2 ? 0x42 : 0x44);
  const int firstRegister = nChannelNo % 2 == 0 ? 4 : 10;

  int lowVoltage = 0, highVoltage = 0, posLow = 0, posHigh = 0, negLow = 0, negHigh = 0;
  int pending = korva_i2c::reportResult(trace, Get_HighLowValues(nBoardNo, &lowVoltage, &highVoltage));
  const int cal = Get_LMonCalValues(nBoardNo, nChannelNo, &posLow, &posHigh, &negLow, &negHigh);
  if (cal != 0) pending = korva_i2c::reportResult(trace, cal);
  // Without a valid calibration the limits would be meaningless: none is
  // written.
  if (pending != 0) return pending;
  if (lowVoltage == highVoltage) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);

  const double span = static_cast<double>(lowVoltage) - highVoltage;
  const double slopeP = (static_cast<double>(posLow) - posHigh) / span;
  const double offsetP = posHigh - highVoltage * slopeP;
  const double slopeN = (static_cast<double>(negLow) - negHigh) / span;
  const double offsetN = negHigh - highVoltage * slopeN;
  const MonitorRegisters inputs[] = {
      {firstRegister,
       {limitCode(INp_low, slopeP, offsetP), limitCode(INp_high, slopeP, offsetP), kLimitMonitorHysteresis}},
      {firstRegister + 3,
       {limitCode(INn_low, slopeN, offsetN), limitCode(INn_high, slopeN, offsetN), kLimitMonitorHysteresis}},
  };

  if (int rc = I2C_SetChnClkSource(nBoardNo, static_cast<int>(i2cclk))) return korva_i2c::reportResult(trace, rc);
  for (int attempt = 0; attempt < kLimitMonitorAttempts; ++attempt) {
    bool ok = true;
    for (const MonitorRegisters& input : inputs) {
      for (int i = 0; i < 3; ++i) ok &= writeMonitorRegister(nBoardNo, address, input.first + i, input.values[i]);
    }
    if (ok) return ERR_NONE;
  }
  return korva_i2c::reportResult(trace, ERR_SET_VALUE);
}
