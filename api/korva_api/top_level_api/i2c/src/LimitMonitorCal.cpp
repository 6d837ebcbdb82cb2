// The AI limit-monitor calibration values of the board description.
#include <cctype>
#include <cstdio>
#include <string>

#include "ApiXmlParams.h"
#include "I2CReporting.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

// Leading blanks skipped, an optional sign, then digits up to the first
// other character; 0 when there are none.
int limitMonitorDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x80000000LL) value = 0x80000000LL;  // saturate instead of overflowing
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<int>(value);
}

// Reads the item into `value` (written also when the query fails); a failed
// query is logged and becomes `lastFailure`.
template <class Scope>
void readLimitMonitorItem(Scope& trace, const char* target, const char* item, int& value, int& lastFailure) {
  std::string text;
  const int rc = InternalGetParamXML_str(target, item, text);
  value = limitMonitorDecimal(text);
  if (rc != 0) lastFailure = korva_i2c::reportResult(trace, rc);
}

}  // namespace

int Get_HighLowValues(int Brd, int* LowVoltage, int* HighVoltage) {
  korva_trace::HighLowValuesTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Get_HighLowValues", Brd, LowVoltage,
                                        HighVoltage);
  korva_i2c::writeCallRecord(trace);
  if (LowVoltage == nullptr || HighVoltage == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  char target[50];
  std::snprintf(target, sizeof target, "BoardId%02d/BaseEEPROM/CalMethod/AI_Monitor/Table", Brd);
  int result = ERR_NONE;
  readLimitMonitorItem(trace, target, "ID0", *HighVoltage, result);
  readLimitMonitorItem(trace, target, "ID1", *LowVoltage, result);
  return result;
}

int Get_LMonCalValues(int nBoardNo, int nChannelNo, int* PosLow, int* PosHigh, int* NegLow, int* NegHigh) {
  korva_trace::LimitMonitorCalValuesTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Get_LMonCalValues", nBoardNo,
                                                nChannelNo, PosLow, PosHigh, NegLow, NegHigh);
  korva_i2c::writeCallRecord(trace);
  if (PosLow == nullptr || PosHigh == nullptr || NegLow == nullptr || NegHigh == nullptr)
    return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  char target[50];
  int result = ERR_NONE;
  std::snprintf(target, sizeof target, "BoardId%02d/BaseEEPROM/BaseCal/AI%i/MonitorInPos", nBoardNo, nChannelNo);
  readLimitMonitorItem(trace, target, "ID1", *PosLow, result);
  readLimitMonitorItem(trace, target, "ID0", *PosHigh, result);
  std::snprintf(target, sizeof target, "BoardId%02d/BaseEEPROM/BaseCal/AI%i/MonitorInNeg", nBoardNo, nChannelNo);
  readLimitMonitorItem(trace, target, "ID1", *NegLow, result);
  readLimitMonitorItem(trace, target, "ID0", *NegHigh, result);
  return result;
}
