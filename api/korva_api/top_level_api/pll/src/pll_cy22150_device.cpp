// The CY22150 clock synthesiser: the converter settings of a rate, the
// divider search and the I2C write sequence of its nine registers.
#include <cmath>

#include "AcqProperties.h"
#include "AdcFeatures.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "I2CBus.h"
#include "InternalI2C.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PllAccess.h"
#include "cy22150_search.h"
#include "signatures/ClockingSignatures.h"

namespace pll {
namespace {

// Turns a sample rate into a programmed clock chip and matching board records. setSampleRate first
// gets the oversampled rate, then the converter settings for it, then the dividers, and only then
// writes to the bus; a failure at any step returns before the caller's divider and the records
// change. calcPLL runs the divider search alone and touches neither chip nor records. The factory
// function at the end picks the device class from the board description.
constexpr int kBusSelect = 0x1000000;
constexpr std::uint32_t kAddressByte = 0xD2;  // 7-bit address 0x69, write
constexpr int kAttempts = 10;

// Passes the code through unchanged, so a call can be wrapped in place: negative codes log as
// warnings, positive ones as errors, 0 logs nothing.
int logged(int rc) {
  if (rc < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  return rc;
}

bool validBoard(int board) { return board >= 0 && board < kBoardPropCount; }

// A missing attribute clears present and a found one leaves it alone, so one flag can gather
// several lookups and be tested once at the end. Floats are cut toward zero: 1.9 becomes 1.
std::int32_t attributeInt(const Prop::IDElement& entry, const char* name, bool& present) {
  const Prop::ValueVariant* value = entry.attributes.find(name);
  if (!value) {
    present = false;
    return 0;
  }
  if (value->tag() == Prop::ValueVariant::Float) return static_cast<std::int32_t>(std::trunc(value->asFloat()));
  return value->asInt();
}

// No candidate is 100010: nothing to program, nothing to report as reached.
int calcPLL_CY22150(int nBoardNo, double WantedSR, double* pRealSamplerate, std::uint32_t overClock,
                    PllValues* pPLLValues, std::uint32_t* plldivider) {
  korva_trace::PllCalcTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "pll::`anonymous-namespace'::calcPLL_CY22150",
                                  nBoardNo, WantedSR, pRealSamplerate, pPLLValues,
                                  reinterpret_cast<const int*>(plldivider));
  if (!pRealSamplerate || !pPLLValues || !plldivider) return ERR_PARAM_INVALID;
  Cy22150Choice choice;
  // The three outputs are written only after a hit, so on failure they keep what the caller had in
  // them.
  if (!searchCy22150(WantedSR, overClock, choice)) {
    KORVA_LOG(LogOnError, "board {}: no CY22150 setting for {} Hz at over-clock {}", nBoardNo, WantedSR, overClock);
    return ERR_INTERNAL_ERROR;
  }
  *pPLLValues = choice.values;
  *plldivider = choice.plldivider;
  *pRealSamplerate = choice.actualRate;
  return 0;
}

// Each register gets up to ten attempts of its own. One that fails them all does not stop the ones
// after it, but the result stays ERR_SET_VALUE even if those succeed, so the chip can be left
// partly written when an error comes back.
int setRegisters_CY22150(int board, const Cy22150Registers& registers) {
  int result = 0;
  for (const auto& [reg, value] : registers) {
    bool written = false;
    for (int attempt = 0; attempt < kAttempts && !written; ++attempt) {
      // The bus is selected anew before every attempt, and a failed selection uses up one of the
      // ten.
      if (int rc = I2C_SetChnClkSource(board, kBusSelect); rc != 0) {
        logged(rc);
        continue;
      }
      // One transfer is start and address, register number, then value and stop. The && ends it at
      // the first failing byte, and the next attempt opens with a fresh start.
      written = VemaI2C_WriteStartNoStop(board, kAddressByte) == 0 && VemaI2C_WriteNoStartNoStop(board, reg) == 0 &&
                VemaI2C_WriteNoStartStop(board, value) == 0;
    }
    if (!written) result = ERR_SET_VALUE;
  }
  return logged(result);
}

int setSampleRate_CY22150(int nBoardNo, const PllValues& PLLValues) {
  korva_trace::PllSampleRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "pll::`anonymous-namespace'::setSampleRate_CY22150", nBoardNo, PLLValues);
  Cy22150Registers registers{};
  // Nothing goes out on the bus unless all nine values could be formed.
  if (int rc = logged(calcRegisters_CY22150(PLLValues, &registers)); rc > 0) return rc;
  return setRegisters_CY22150(nBoardNo, registers);
}

int _setSampleRate(int nBoardNo, const PllValues& PLLValues) {
  korva_trace::PllSampleRateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "pll::`anonymous-namespace'::_setSampleRate", nBoardNo, PLLValues);
  return setSampleRate_CY22150(nBoardNo, PLLValues);
}

}  // namespace

SampleRateSettings PLL_CY22150_Device::getSampleRateSettings(float rate) {
  const Prop::IDElement entry = getADCFeaturesNode(m_board_no, rate);
  bool present = true;
  SampleRateSettings s;
  s.adcMode = attributeInt(entry, "ADCMode", present);
  s.acqOverClock = attributeInt(entry, "AcqOverClock", present);
  s.pllOverClock = attributeInt(entry, "PLLOverClock", present);
  // One missing attribute voids the whole answer, so no caller sees a mix of found values and
  // zeros.
  if (!present) return {ERR_INTERNAL_ERROR, 0, 0, 0};
  return s;
}

int PLL_CY22150_Device::calcPLL(float WantedSR, double* pRealSamplerate, int overClock, std::uint32_t* plldivider) {
  korva_trace::PllDeviceCalcTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "pll::PLL_CY22150_Device::calcPLL",
                                        *this, WantedSR, pRealSamplerate, nullptr);
  if (!plldivider) return ERR_PARAM_INVALID;
  PllValues values;
  // The caller may pass no place for the reached rate, but calcPLL_CY22150 refuses a null one, so
  // a local takes it.
  double localRate = 0.0;
  return logged(calcPLL_CY22150(m_board_no, WantedSR, pRealSamplerate ? pRealSamplerate : &localRate,
                                static_cast<std::uint32_t>(overClock), &values, plldivider));
}

int PLL_CY22150_Device::setSampleRate(float rate, std::uint32_t* plldivider) {
  korva_trace::PllDeviceSampleRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                              "pll::PLL_CY22150_Device::setSampleRate", *this);
  // Must come before g_boardProps is indexed with the board number further down.
  if (!validBoard(m_board_no)) return ERR_BOARD_NOT_FOUND;
  double oversampled = 0.0;
  int factor = 1;
  if (int rc = logged(calcOversampling(m_board_no, rate, &oversampled, &factor)); rc > 0) return rc;
  // The settings are looked up by the oversampled rate, not the requested one, since that is the
  // rate the search below is given.
  const SampleRateSettings settings = getSampleRateSettings(static_cast<float>(oversampled));
  // Without converter settings the over-clock factor is unknown: searching
  // with 0 would program a clock nobody asked for.
  if (settings.result != 0) return logged(settings.result);
  if (!plldivider) return ERR_PARAM_INVALID;
  PllValues values;
  double actual = 0.0;
  // The search works on a copy, so the caller's divider stays as it was if the search or the
  // register writes fail.
  std::uint32_t divider = *plldivider;
  if (int rc = logged(calcPLL_CY22150(m_board_no, static_cast<float>(oversampled), &actual,
                                      static_cast<std::uint32_t>(settings.acqOverClock), &values, &divider));
      rc > 0) {
    return rc;
  }
  const int rc = _setSampleRate(m_board_no, values);
  if (rc != 0) return rc;
  // The records follow the chip only once it took every register.
  *plldivider = divider;
  BOARD_PROP& record = g_boardProps[m_board_no];
  record.SampleRateInfo[0].ClockDivisor = static_cast<std::uint32_t>(factor);
  record.ClockChain.P = values.P;
  record.ClockChain.Q = values.Q;
  record.ClockChain.PDiv = values.PDiv;
  record.ClockChain.PllClk = values.PllClk;
  const auto rings = getBoardMgr().part<BoardRings>(m_board_no);
  // Both rings values take the rate after the FPGA divider, not the chip's output: for 10 kHz that
  // is 10000, while PllClk is 99840000.
  rings->setRealSampleRate(0, actual);
  rings->setAdcClockRate(actual);
  return 0;
}

std::shared_ptr<IfPLLAccess> createPLLAccess(int board) {
  std::string type;
  if (!readBaseBoardKey(board, "Devices/PLL", type)) return nullptr;
  // The name is compared in any letter case. PLL_FPGA and PLL_NONE share one class; an unknown
  // name or an unreadable key gives nullptr.
  if (equalsIgnoreCase(type, "PLL_CY22150")) return std::make_shared<PLL_CY22150_Device>(board);
  if (equalsIgnoreCase(type, "PLL_FPGA") || equalsIgnoreCase(type, "PLL_NONE"))
    return std::make_shared<PLL_NONE_Device>(board);
  return nullptr;
}

void registerPllBackends() {
  auto& factory = backendFactories().pllAccess;
  // All three names lead to the same function, which reads the board's key itself to choose the
  // class.
  for (const char* name : {"PLL_CY22150", "PLL_FPGA", "PLL_NONE"}) factory.registerType(name, &createPLLAccess);
}

}  // namespace pll
