// The raw I2C items of the string target "i2c".
#include "RawI2CCommands.h"

#include <fmt/core.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>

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
// What a set item answers for a value text that does not scan, where it does
// not answer 100007: a general failure code that the error table does not
// name.
constexpr int kRawI2CGeneralFailure = 12121212;

bool rawI2CBoardValid(int board) { return board >= 0 && board < kBoardPropCount; }

// The answer of a read: 0, or 775 for any failed read, a board the
// primitives refuse (closed, beyond the boards) included; the items of one
// set action pass the primitive's code on instead.
int rawI2CReadResult(int rc) { return rc == 0 ? ERR_NONE : ERR_GET_VALUE; }

// The answer of an item of several bus actions: 0, or `failureCode` for any
// failure, a board the primitives refuse included (hosts test for it). An
// item of one action answers the primitive's own code instead.
int rawI2CStepsResult(int rc, int failureCode) { return rc == 0 ? ERR_NONE : failureCode; }

// The hexadecimal fields of the value text; false unless all were read.
template <class... Fields>
bool scanRawI2C(const char* text, const char* format, Fields*... fields) {
  return std::sscanf(text, format, fields...) == static_cast<int>(sizeof...(Fields));
}

// Writes the control byte with a START when there is one, then the data
// bytes, the last with a STOP when `stop`. Ends at the first refused byte
// with the primitive's answer.
int rawI2CSend(int board, std::optional<unsigned> ctrl, std::span<const unsigned> bytes, bool stop) {
  if (ctrl)
    if (int rc = VemaI2C_WriteStartNoStop(board, *ctrl)) return rc;
  std::size_t sent = 0;
  for (unsigned byte : bytes) {
    const bool last = ++sent == bytes.size();
    const int rc = last && stop ? VemaI2C_WriteNoStartStop(board, byte) : VemaI2C_WriteNoStartNoStop(board, byte);
    if (rc != 0) return rc;
  }
  return ERR_NONE;
}

// Words go high byte first.
std::array<unsigned, 2> rawI2CWordBytes(unsigned word) { return {word >> 8 & 0xFF, word & 0xFF}; }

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
    if (rc != 0) return rawI2CReadResult(rc);
    text += fmt::format("{:02X}", byte & 0xFF);
  }
  sval = text;
  return ERR_NONE;
}

// The two items that select the bus themselves: the whole sequence up to 11
// times, whatever failed; the eleventh failure is logged and answers 776.
template <class Scope>
int retriedSequence(Scope& trace, int board, unsigned mask, unsigned ctrl, std::span<const unsigned> bytes) {
  for (int attempt = 0; attempt < kRawI2CRetries; ++attempt) {
    int rc = I2C_SetChnClkSource(board, static_cast<int>(mask));
    if (rc == 0) rc = rawI2CSend(board, ctrl, bytes, true);
    if (rc == 0) return ERR_NONE;
  }
  return korva_i2c::reportResult(trace, ERR_SET_VALUE);
}

}  // namespace

int SetI2CChannel_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0;
    if (!scanRawI2C(pString, "%8X", &mask)) return kRawI2CGeneralFailure;
    return I2C_SetChnClkSource(nBoardNo, static_cast<int>(mask));
  });
}

int SetCtrlNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0;
    if (!scanRawI2C(pString, "%2X", &ctrl)) return ERR_PARAM_INVALID;
    return rawI2CSend(nBoardNo, ctrl, {}, false);
  });
}

int SetCtrlByteNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%2X %2X", &ctrl, &byte)) return ERR_PARAM_INVALID;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, ctrl, {&byte, 1}, false), ERR_SET_VALUE);
  });
}

int SetCtrlByteStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%2X %2X", &ctrl, &byte)) return ERR_PARAM_INVALID;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, ctrl, {&byte, 1}, true), ERR_SET_VALUE);
  });
}

int SetCtrlWordNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%2X %4X", &ctrl, &word)) return ERR_PARAM_INVALID;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, ctrl, rawI2CWordBytes(word), false), ERR_SET_VALUE);
  });
}

int SetCtrlWordStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%2X %4X", &ctrl, &word)) return kRawI2CGeneralFailure;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, ctrl, rawI2CWordBytes(word), true), ERR_SET_VALUE);
  });
}

int SetByteStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned byte = 0;
    if (!scanRawI2C(pString, "%2X", &byte)) return ERR_PARAM_INVALID;
    return rawI2CSend(nBoardNo, std::nullopt, {&byte, 1}, true);
  });
}

int SetByteNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned byte = 0;
    if (!scanRawI2C(pString, "%2X", &byte)) return kRawI2CGeneralFailure;
    return rawI2CSend(nBoardNo, std::nullopt, {&byte, 1}, false);
  });
}

int SetWordStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned word = 0;
    if (!scanRawI2C(pString, "%4X", &word)) return kRawI2CGeneralFailure;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, std::nullopt, rawI2CWordBytes(word), true), ERR_SET_VALUE);
  });
}

// A failed write of this item answers 775, as hosts have always seen it.
int SetWordNoStop_str(int nBoardNo, int, const char* pString) {
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned word = 0;
    if (!scanRawI2C(pString, "%4X", &word)) return kRawI2CGeneralFailure;
    return rawI2CStepsResult(rawI2CSend(nBoardNo, std::nullopt, rawI2CWordBytes(word), false), ERR_GET_VALUE);
  });
}

int SetClkCtrlByteStop_str(int nBoardNo, int nChanelNo, const char* pString) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetClkCtrlByteStop_str", nBoardNo,
                                       nChanelNo, pString);
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0, ctrl = 0, byte = 0;
    if (!scanRawI2C(pString, "%8X %2X %2X", &mask, &ctrl, &byte)) return ERR_PARAM_INVALID;
    return retriedSequence(trace, nBoardNo, mask, ctrl, {&byte, 1});
  });
}

int SetClkCtrlWordStop_str(int nBoardNo, int nChanelNo, const char* pString) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetClkCtrlWordStop_str", nBoardNo,
                                       nChanelNo, pString);
  return rawI2CSet(nBoardNo, pString, [&]() -> int {
    unsigned mask = 0, ctrl = 0, word = 0;
    if (!scanRawI2C(pString, "%8X %2X %4X", &mask, &ctrl, &word)) return kRawI2CGeneralFailure;
    return retriedSequence(trace, nBoardNo, mask, ctrl, rawI2CWordBytes(word));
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
