// The board-information items kept in the timing microcontroller's memory:
// the clock compensation value (4 bytes, signed, most significant first, at
// 0x20C) and the PTP MAC address (6 bytes at 8). The bytes move through the
// board's microcontroller access at every call; nothing is cached.
#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardOpenedHere.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "McuAccess.h"
#include "TraceResultLog.h"
#include "boardInfoSystemInfo.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

constexpr std::uint32_t kPtpMacAddress = 0x008;
constexpr std::size_t kPtpMacLength = 6;
constexpr std::uint32_t kClockCompensation = 0x20C;
constexpr std::size_t kClockCompensationLength = 4;

std::shared_ptr<mcu_access::IfMCUAccess> mcuOfBoard(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getMCUAccess() : nullptr;
}

// The getters' common steps: `length` bytes at `address` of a board that
// is opened for the read when it is closed, handed to `format`.
template <class Trace, class Format>
int readMcuItem(Trace& trace, int board, std::uint32_t address, std::size_t length, std::string& sval, Format format) {
  sval.clear();
  const auto mcu = mcuOfBoard(board);
  if (!mcu) return ERR_INTERNAL_ERROR;
  BoardOpenedHere opened(board);
  std::vector<std::uint8_t> bytes;
  if (mcu->readData(address, length, bytes) != 0) return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  if (bytes.size() < length) return ERR_INTERNAL_ERROR;
  sval = format(bytes);
  return ERR_NONE;
}

template <class Trace>
int writeMcuItem(Trace& trace, const std::shared_ptr<mcu_access::IfMCUAccess>& mcu, std::uint32_t address,
                 std::vector<std::uint8_t> bytes) {
  if (mcu->writeData(address, std::move(bytes)) != 0) return korva_trace::logResult(trace, ERROR_REGISTER_WRITE_FAILED);
  return ERR_NONE;
}

// An optional sign, then decimal digits to the end of the text, within
// 32 bits signed; nothing else.
std::optional<std::int32_t> clockCompensationOf(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The address text without its ":" as hexadecimal pairs; nothing for a
// character that is no hexadecimal digit or an odd digit count.
std::optional<std::vector<std::uint8_t>> macBytesOf(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ':') digits.push_back(c);
  if (digits.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hexDigit(digits[i]);
    const int low = hexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace

int GetBoardInfoClockCompensationValue_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::ClockCompensationGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                                  "GetBoardInfoClockCompensationValue_Str", nBoardNo, nChannelNo, sval);
  return readMcuItem(
      trace, nBoardNo, kClockCompensation, kClockCompensationLength, sval, [](const std::vector<std::uint8_t>& b) {
        const std::uint32_t word =
            std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
        return std::to_string(static_cast<std::int32_t>(word));
      });
}

int SetBoardInfoClockCompensationValue_Str(int nBoardNo, int, const char* String) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetBoardInfoClockCompensationValue_Str",
                                       nBoardNo);
  if (!String) return ERR_PARAM_INVALID;
  const auto mcu = mcuOfBoard(nBoardNo);
  if (!mcu) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::optional<std::int32_t> value = clockCompensationOf(String);
  if (!value) return korva_trace::logResult(trace, ERR_INVALID_VALUE);
  const auto word = static_cast<std::uint32_t>(*value);
  return writeMcuItem(trace, mcu, kClockCompensation,
                      {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                       static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
}

int GetBoardInfoPTPMacAddress_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::PtpMacAddressGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardInfoPTPMacAddress_Str",
                                              nBoardNo, nChannelNo, sval);
  return readMcuItem(trace, nBoardNo, kPtpMacAddress, kPtpMacLength, sval, [](const std::vector<std::uint8_t>& b) {
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", b[0], b[1], b[2], b[3], b[4], b[5]);
  });
}

// A text that is no hexadecimal byte list answers 771 like any other
// address of the wrong shape, and writes nothing.
int SetBoardInfoPTPMacAddress_Str(int nBoardNo, int, const char* String) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetBoardInfoPTPMacAddress_Str",
                                       nBoardNo);
  if (!String) return ERR_PARAM_INVALID;
  const auto mcu = mcuOfBoard(nBoardNo);
  if (!mcu) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  std::optional<std::vector<std::uint8_t>> bytes = macBytesOf(String);
  if (!bytes || bytes->size() != kPtpMacLength) return korva_trace::logResult(trace, ERR_INVALID_VALUE);
  return writeMcuItem(trace, mcu, kPtpMacAddress, std::move(*bytes));
}
