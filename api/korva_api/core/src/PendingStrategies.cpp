// The lookups of the embedded pending strategy list.
#include <atomic>
#include <cctype>
#include <memory>

#include "PendingStrategyTable.h"

namespace korva_seams {
namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The row of the list, or the count when the list does not hold it.
std::size_t pendingRow(std::string_view slot, std::string_view name) {
  for (std::size_t row = 0; row < kPendingStrategyCount; ++row) {
    const PendingStrategy& entry = kPendingStrategyRows[row];
    if (slot == entry.slot && sameNameIgnoringCase(name, entry.name)) return row;
  }
  return kPendingStrategyCount;
}

// One flag per row: each pending name is logged once.
std::atomic_flag& reportedFlag(std::size_t row) {
  static const std::unique_ptr<std::atomic_flag[]> flags(new std::atomic_flag[kPendingStrategyCount + 1]{});
  return flags[row];
}

}  // namespace

std::span<const PendingStrategy> pendingStrategies() { return {kPendingStrategyRows, kPendingStrategyCount}; }

bool isPendingStrategy(std::string_view slot, std::string_view name) {
  return pendingRow(slot, name) < kPendingStrategyCount;
}

bool reportPendingStrategy(std::string_view slot, std::string_view name) {
  const std::size_t row = pendingRow(slot, name);
  if (row == kPendingStrategyCount) return false;
  const PendingStrategy& entry = kPendingStrategyRows[row];
  reportNotBuiltOnce(reportedFlag(row), "Strategy not built", entry.name, "", entry.slot);
  return true;
}

}  // namespace korva_seams
