// The result-code table, built at compile time from ApiErrorCodes.def, and
// its lookup.
//
// The table is a constant array in read-only data, ordered by code at compile
// time. Nothing is built at run time: there is no first-use race, no lock and
// no allocation that could fail, and every text is a string literal that
// outlives any caller.
#include "ApiErrorCodes.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr char kNotKnown[] = "ERROR_NOT_KNOWN";

// The entries as the data file lists them, area by area.
constexpr ResultCodeEntry kListed[] = {
#define KORVA_RESULT_CODE(name, code, text) {code, #name, text},
#include "ApiErrorCodes.def"
#undef KORVA_RESULT_CODE
};

// Each name of the table is a constant of the hosts' header with the same
// value; a stale header fails the build here.
#define KORVA_RESULT_CODE(name, code, text) \
  static_assert(name == (code), #name " differs between the table and vmpxi_api_codes.h");
#include "ApiErrorCodes.def"
#undef KORVA_RESULT_CODE

constexpr bool byCode(const ResultCodeEntry& a, const ResultCodeEntry& b) { return a.code < b.code; }

constexpr auto kByCode = [] {
  std::array<ResultCodeEntry, std::size(kListed)> table{};
  std::copy(std::begin(kListed), std::end(kListed), table.begin());
  std::sort(table.begin(), table.end(), byCode);
  return table;
}();

static_assert(std::adjacent_find(kByCode.begin(), kByCode.end(),
                                 [](const ResultCodeEntry& a, const ResultCodeEntry& b) { return a.code == b.code; }) ==
                  kByCode.end(),
              "a result code is listed twice");

}  // namespace

const char* getErrorConstantText(int32_t code) noexcept {
  auto it = std::lower_bound(kByCode.begin(), kByCode.end(), code,
                             [](const ResultCodeEntry& entry, int32_t value) { return entry.code < value; });
  return it != kByCode.end() && it->code == code ? it->text : kNotKnown;
}

std::span<const ResultCodeEntry> resultCodeTable() noexcept { return kByCode; }
