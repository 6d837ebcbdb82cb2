// The raw TEDS items of the AI channels.
#include "TedsMemCommands.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TEDSHWAccess.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

using Trace = korva_trace::NoArgumentsTrace;

// Two digits go out for each byte, zero-padded, so 0x0A becomes "0A" and the text is twice as long
// as the range. An empty range gives an empty string.
std::string hexOf(rompagedata_t::const_iterator first, rompagedata_t::const_iterator last) {
  std::string text;
  for (; first != last; ++first) text += fmt::format("{:02X}", *first);
  return text;
}

// Empty text passes, as there is no character to fail; the memory setter deals with an empty value
// before it asks. The cast to unsigned char is needed because std::isxdigit is undefined for
// negative char values.
bool isHexText(const char* text) {
  return std::all_of(text, text + std::strlen(text),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Expects a hex digit, which isHexText has to establish first; another character would give a
// meaningless number. Both 'b' and 'B' give 'b' - 'a' + 10 = 11.
std::uint8_t nibble(char c) {
  return static_cast<std::uint8_t>(
      std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

constexpr char kPageFormat[] = "tedsmem%d";

// The page an item names, read as unsigned: a negative number names a page
// no chip has.
bool pageOfItem(const char* item, std::uint32_t& page) {
  int number = 0;
  // Comparing with 1 rejects both failure results of sscanf: 0 when the text does not match, and
  // the negative EOF when the item ends before its number. `page` is then left as it was.
  if (scanItemNumber(kPageFormat, item, number) != 1) return false;
  page = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace

// Gives a null pointer when the board has no backends object, so the handlers test the result
// before using it.
std::shared_ptr<teds::IfTEDSHWAccess> tedsAccessOf(int board) {
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getTEDSHWAccess() : nullptr;
}

// Works on lower-cased copies, so the caller's strings stay unchanged. The format must hold a
// single int conversion, because `number` is the one argument passed for it. `number` keeps its
// old value when nothing is converted.
int scanItemNumber(const char* format, const char* item, int& number) {
  if (format == nullptr || item == nullptr) return 0;
  std::string lowerFormat(format), lowerItem(item);
  for (std::string* text : {&lowerFormat, &lowerItem}) {
    std::transform(text->begin(), text->end(), text->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return std::sscanf(lowerItem.c_str(), lowerFormat.c_str(), &number);
}

std::pair<unsigned, unsigned> findTEDSPage(const IfTEDSData& record, std::uint32_t page) {
  const unsigned count = record.getMemRegionCount();
  // Without this exit the loop below could not stop properly: ++region would go from 0 to 1 and
  // miss a count of 0. The index 0 equals the region count here, so callers see it as "no such
  // page".
  if (count == 0) return {0, 0};
  unsigned region = 0;
  std::uint32_t first = 0;
  std::uint32_t end = record.getPageCount(0);
  // `first` is the overall number of the region's first page and `end` the number just past its
  // last. With regions of 1 and 4 pages, page 3 starts at first 0, end 1, moves on to first 1, end
  // 5, and gives region 1, page 2. `page` never falls below `first`, so the subtraction cannot
  // wrap.
  while (page >= end) {
    if (++region == count) return {count, 0};
    first += record.getPageCount(region - 1);
    end += record.getPageCount(region);
  }
  return {region, page - first};
}

int GetTEDSTedsType_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& answer) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSTedsType_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  // Cleared before any check, so a refused or failed call does not leave the caller's earlier text
  // behind.
  answer.clear();
  if (subTarget.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  const auto access = tedsAccessOf(target.nNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  TEDSData record;
  // Here any nonzero result ends the call, unlike the memory setter, which stops only at a
  // positive one.
  if (int rc = access->identifyTEDS(record, static_cast<std::uint32_t>(target.nNo),
                                    static_cast<std::uint32_t>(subTarget.nNo)))
    return korva_trace::logResult(trace, rc);
  // The serial number most significant byte first, between the family code
  // and the CRC.
  rompagedata_t rom = record.getROMCodeRaw();
  // Swaps bytes 1 to 6 of a copy; the record keeps its order. For example 2D 01 02 03 04 05 06 C7
  // is answered as "2D060504030201C7". The size check keeps the range inside a short or empty
  // code, which is then printed unreversed.
  if (rom.size() >= 7) std::reverse(rom.begin() + 1, rom.begin() + 7);
  answer = hexOf(rom.begin(), rom.end());
  return 0;
}

int SetTEDSTedsType_Str(int, int, const char*) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetTEDSTedsType_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return korva_trace::logResult(trace, ERROR_TEDS_WRITE_SUPPORT);
}

int GetTEDSTedsMem_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& answer) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSTedsMem_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  answer.clear();
  if (item == nullptr) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  if (subTarget.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  std::uint32_t page = 0;
  if (!pageOfItem(item, page)) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  const auto access = tedsAccessOf(target.nNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  auto record = std::make_shared<TEDSData>();
  // A failing code does not end the call here: whatever content the record holds is still looked
  // up, and the code is returned along with it.
  const int code = korva_trace::logResult(trace, access->readTEDS(record, static_cast<std::uint32_t>(target.nNo),
                                                                  static_cast<std::uint32_t>(subTarget.nNo), 0));
  const auto [region, inRegion] = findTEDSPage(*record, page);
  // Catches a page past the last region as well as a record with no regions at all.
  if (region >= record->getMemRegionCount()) return korva_trace::logResult(trace, ERROR_TEDS_ADDRESS);
  const rompagedata_t data = record->getMemRegionData(region);
  // Stands before the length check so that a region without data answers the result of the read,
  // not an address error.
  if (data.empty()) return code;
  const std::size_t size = record->getPageSize(region);
  // The whole page must be present. With 32-byte pages, page 1 needs 64 bytes and is taken from
  // offset 32.
  if (data.size() < size * (inRegion + 1)) return korva_trace::logResult(trace, ERROR_TEDS_ADDRESS);
  const auto first = data.begin() + static_cast<std::ptrdiff_t>(size * inRegion);
  answer = hexOf(first, first + static_cast<std::ptrdiff_t>(size));
  return code;
}

int SetTEDSTedsMem_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetTEDSTedsMem_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (value == nullptr || item == nullptr) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  if (subTarget.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  std::uint32_t page = 0;
  if (!pageOfItem(item, page)) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  // An empty value is a successful no-op, but only once the target kind and the item have been
  // accepted.
  if (*value == '\0') return 0;
  // A value that is no hex text is refused before the sensor is touched.
  if (!isHexText(value)) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  const auto access = tedsAccessOf(target.nNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  const auto board = static_cast<std::uint32_t>(target.nNo);
  const auto channel = static_cast<std::uint32_t>(subTarget.nNo);
  auto record = std::make_shared<TEDSData>();
  // The record is read first because writing takes a whole record: the new page is laid over the
  // current content, so the other pages keep their bytes.
  int code = korva_trace::logResult(trace, access->readTEDS(record, board, channel, 0));
  // A record that could not be read is never written back: it would put
  // its partial content into every region.
  if (code > 0) return code;
  const auto [region, inRegion] = findTEDSPage(*record, page);
  if (region >= record->getMemRegionCount()) return korva_trace::logResult(trace, ERROR_TEDS_ADDRESS);
  const std::size_t size = record->getPageSize(region);
  // The value must fill the page exactly, 64 digits for 32 bytes. This also keeps the digit
  // indexes of the loop below inside the text.
  if (std::strlen(value) != 2 * size) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  // This is a copy, so the changed bytes reach the record only through setMemRegionData below,
  // which must come before the write.
  rompagedata_t data = record->getMemRegionData(region);
  // Region data shorter than the page: nothing is written.
  if (data.size() < size * (inRegion + 1)) return korva_trace::logResult(trace, ERROR_TEDS_ADDRESS);
  // Digits 2i and 2i + 1 make byte i, high half first: "aB" gives 10 << 4 | 11 = 0xAB. On page 1
  // with 32-byte pages, byte 0 lands at offset 32.
  for (std::size_t i = 0; i < size; ++i)
    data[size * inRegion + i] = static_cast<std::uint8_t>(nibble(value[2 * i]) << 4 | nibble(value[2 * i + 1]));
  record->setMemRegionData(region, data);
  // A nonzero write result replaces the read's code; after a write that returns 0, a negative code
  // from the read is still what the caller gets.
  if (int rc = access->writeTEDS(record, board, channel, 0)) code = korva_trace::logResult(trace, rc);
  return code;
}

void registerTedsMemProperties(PropertyTableBuilder& tables) {
  // One board or all; the all-channels and group selectors are refused.
  static constexpr Fanout kChannel{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  // Each row names its setter first, then its getter. "TedsMem" needs the prefix match because the
  // page number follows it in the item, and the handlers parse that number themselves.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec(&SetTEDSTedsType_Str, kChannel), callSpec(&GetTEDSTedsType_Str, kChannel), "TedsType"},
      {callSpec(&SetTEDSTedsMem_Str, kChannel), callSpec(&GetTEDSTedsMem_Str, kChannel), "TedsMem", kMatchPrefix},
  };
  tables.addShared(SharedPropertyTable::TedsData, kRows);
}
