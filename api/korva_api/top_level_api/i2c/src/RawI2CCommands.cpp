// The raw I2C items of the string target "i2c".
#include "RawI2CCommands.h"

#include <fmt/core.h>

#include <cstdio>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "I2CBus.h"
#include "I2CReporting.h"
#include "InternalI2C.h"
#include "PropertyTable.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

constexpr int kRawI2CRetries = 11;

bool rawI2CBoardValid(int board) { return board >= 0 && board < kBoardPropCount; }

// The hexadecimal fields of the value text; false unless all were read.
template <class... Fields>
bool scanRawI2C(const char* text, const char* format, Fields*... fields) {
  return std::sscanf(text, format, fields...) == static_cast<int>(sizeof...(Fields));
}

std::uint32_t highByte(unsigned word) { return word >> 8 & 0xFF; }
std::uint32_t lowByte(unsigned word) { return word & 0xFF; }

// The set items' common frame: board and text checks, then the actions.
template <class Actions>
int rawI2CSet(int board, const char* text, Actions&& actions) {
  if (!rawI2CBoardValid(board)) return ERR_BOARD_NOT_FOUND;
  if (text == nullptr) return ERR_PARAM_INVALID;
  return actions();
}

// The byte and word reads: `count` bytes, the last with STOP when `stop`.
int rawI2CRead(int board, int count, bool stop, std::string& sval) {
  if (!rawI2CBoardValid(board)) return ERR_BOARD_NOT_FOUND;
  std::string text;
  for (int i = 0; i < count; ++i) {
    int byte = 0;
    const bool last = i == count - 1;
    const int rc = last && stop ? VemaI2C_ReadNoStartStop(board, &byte) : VemaI2C_ReadNoStartNoStop(board, &byte);
    if (rc != 0) return ERR_GET_VALUE;
    text += fmt::format("{:02X}", byte & 0xFF);
  }
  sval = text;
  return ERR_NONE;
}

// The two items that select the bus themselves: the whole sequence up to 11
// times.
template <class Scope, class Sequence>
int retriedSequence(Scope& trace, Sequence&& sequence) {
  for (int attempt = 0; attempt < kRawI2CRetries; ++attempt) {
    if (sequence() == 0) return ERR_NONE;
  }
  return korva_i2c::reportResult(trace, ERR_SET_VALUE);
}

}  // namespace

int SetI2CChannel_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0;
    if (!scanRawI2C(pString, "%8X", &mask)) return kI2CBusMaskInvalid;
    return I2C_SetChnClkSource(nBoardNo, static_cast<int>(mask));
  });
}

int SetCtrlNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0;
    if (!scanRawI2C(pString, "%2X", &ctrl)) return ERR_PARAM_INVALID;
    return VemaI2C_WriteStartNoStop(nBoardNo, ctrl);
  });
}

int SetCtrlByteNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%2X %2X", &ctrl, &byte)) return ERR_PARAM_INVALID;
    if (VemaI2C_WriteStartNoStop(nBoardNo, ctrl) || VemaI2C_WriteNoStartNoStop(nBoardNo, byte)) return ERR_SET_VALUE;
    return ERR_NONE;
  });
}

int SetCtrlByteStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%2X %2X", &ctrl, &byte)) return ERR_PARAM_INVALID;
    if (VemaI2C_WriteStartNoStop(nBoardNo, ctrl) || VemaI2C_WriteNoStartStop(nBoardNo, byte)) return ERR_SET_VALUE;
    return ERR_NONE;
  });
}

int SetCtrlWordNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%2X %4X", &ctrl, &word)) return ERR_PARAM_INVALID;
    if (VemaI2C_WriteStartNoStop(nBoardNo, ctrl) || VemaI2C_WriteNoStartNoStop(nBoardNo, highByte(word)) ||
        VemaI2C_WriteNoStartNoStop(nBoardNo, lowByte(word)))
      return ERR_SET_VALUE;
    return ERR_NONE;
  });
}

int SetCtrlWordStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%2X %4X", &ctrl, &word)) return kI2CBusMaskInvalid;
    if (VemaI2C_WriteStartNoStop(nBoardNo, ctrl) || VemaI2C_WriteNoStartNoStop(nBoardNo, highByte(word)) ||
        VemaI2C_WriteNoStartStop(nBoardNo, lowByte(word)))
      return ERR_SET_VALUE;
    return ERR_NONE;
  });
}

int SetByteStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned byte = 0;
    if (!scanRawI2C(pString, "%2X", &byte)) return ERR_PARAM_INVALID;
    return VemaI2C_WriteNoStartStop(nBoardNo, byte);
  });
}

int SetByteNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned byte = 0;
    if (!scanRawI2C(pString, "%2X", &byte)) return kI2CBusMaskInvalid;
    return VemaI2C_WriteNoStartNoStop(nBoardNo, byte);
  });
}

int SetWordStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned word = 0;
    if (!scanRawI2C(pString, "%4X", &word)) return kI2CBusMaskInvalid;
    if (VemaI2C_WriteNoStartNoStop(nBoardNo, highByte(word)) || VemaI2C_WriteNoStartStop(nBoardNo, lowByte(word)))
      return ERR_SET_VALUE;
    return ERR_NONE;
  });
}

int SetWordNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned word = 0;
    if (!scanRawI2C(pString, "%4X", &word)) return kI2CBusMaskInvalid;
    if (VemaI2C_WriteNoStartNoStop(nBoardNo, highByte(word)) || VemaI2C_WriteNoStartNoStop(nBoardNo, lowByte(word)))
      return ERR_GET_VALUE;
    return ERR_NONE;
  });
}

int SetClkCtrlByteStop_str(int nBoardNo, int nChanelNo, const char* pString) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetClkCtrlByteStop_str", nBoardNo,
                                       nChanelNo, pString);
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0, ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%8X %2X %2X", &mask, &ctrl, &byte)) return ERR_PARAM_INVALID;
    return retriedSequence(trace, [&]() -> int {
      return I2C_SetChnClkSource(nBoardNo, static_cast<int>(mask)) || VemaI2C_WriteStartNoStop(nBoardNo, ctrl) ||
             VemaI2C_WriteNoStartStop(nBoardNo, byte);
    });
  });
}

int SetClkCtrlWordStop_str(int nBoardNo, int nChanelNo, const char* pString) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetClkCtrlWordStop_str", nBoardNo,
                                       nChanelNo, pString);
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0, ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%8X %2X %4X", &mask, &ctrl, &word)) return kI2CBusMaskInvalid;
    return retriedSequence(trace, [&]() -> int {
      return I2C_SetChnClkSource(nBoardNo, static_cast<int>(mask)) || VemaI2C_WriteStartNoStop(nBoardNo, ctrl) ||
             VemaI2C_WriteNoStartNoStop(nBoardNo, highByte(word)) || VemaI2C_WriteNoStartStop(nBoardNo, lowByte(word));
    });
  });
}

int GetI2CChannel_str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetI2CChannel_str", nBoardNo, nChannelNo,
                                       sval);
  if (!rawI2CBoardValid(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  std::uint32_t mask = 0;
  // A register that cannot be read has no selection to report.
  if (!RtReadRegisterChecked(nBoardNo, static_cast<int>(kI2CBusSelectBar), static_cast<int>(kI2CBusSelectRegister),
                             mask))
    return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  sval = fmt::format("{:08X}", mask);
  return ERR_NONE;
}

int GetByteStop_str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetByteStop_str", nBoardNo, nChannelNo,
                                       sval);
  return rawI2CRead(nBoardNo, 1, true, sval);
}

int GetByteNoStop_str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetByteNoStop_str", nBoardNo, nChannelNo,
                                       sval);
  return rawI2CRead(nBoardNo, 1, false, sval);
}

int GetWordStop_str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetWordStop_str", nBoardNo, nChannelNo,
                                       sval);
  return rawI2CRead(nBoardNo, 2, true, sval);
}

int GetWordNoStop_str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetWordNoStop_str", nBoardNo, nChannelNo,
                                       sval);
  return rawI2CRead(nBoardNo, 2, false, sval);
}

void registerI2CProperties(PropertyTableBuilder& tables) {
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec(&SetI2CChannel_str), callSpec(&GetI2CChannel_str), "i2cchannel"},
      {callSpec(&SetCtrlNoStop_str), kNoCall, "ctrlnostop"},
      {callSpec(&SetCtrlByteNoStop_str), kNoCall, "ctrlbytenostop"},
      {callSpec(&SetCtrlByteStop_str), kNoCall, "ctrlbytestop"},
      {callSpec(&SetCtrlWordNoStop_str), kNoCall, "ctrlwordnostop"},
      {callSpec(&SetCtrlWordStop_str), kNoCall, "ctrlwordstop"},
      {callSpec(&SetByteStop_str), callSpec(&GetByteStop_str), "bytestop"},
      {callSpec(&SetByteNoStop_str), callSpec(&GetByteNoStop_str), "bytenostop"},
      {callSpec(&SetWordStop_str), callSpec(&GetWordStop_str), "wordstop"},
      {callSpec(&SetWordNoStop_str), callSpec(&GetWordNoStop_str), "wordnostop"},
      {callSpec(&SetClkCtrlByteStop_str), kNoCall, "i2cchannel_ctrlbytestop"},
      {callSpec(&SetClkCtrlWordStop_str), kNoCall, "i2cchannel_ctrlwordstop"},
  };
  tables.add(TargetKind::I2C, kRows);
}
