#include "PropertyTable.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "StringUtils.h"
#include "korva_core/DriverState.h"
#include "uni/thread_cache.h"

namespace {

// The hash of an item ignoring the case of ASCII letters, to match
// StringUtils::equalsNoCase.
struct NoCaseHash {
  std::size_t operator()(std::string_view text) const noexcept {
    std::size_t hash = 14695981039346656037ull;
    for (const char c : text) {
      hash ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
      hash *= 1099511628211ull;
    }
    return hash;
  }
};

struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return StringUtils::equalsNoCase(a, b); }
};

// One table with each row's item as a view: every string call looks its
// item up here. The rows that take one item alone are found by hash (the
// first of each item), the few that take a prefix or any item are tried
// in table order up to that row, so the first row in order still wins.
struct Table {
  explicit Table(std::vector<PropertyTableEntry> entries) : rows(std::move(entries)) {
    items.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const PropertyTableEntry& row = rows[i];
      items.push_back(row.item ? std::string_view(row.item) : std::string_view());
      if (row.matchAny || (row.item && row.matchMode == kMatchPrefix)) {
        open.push_back(i);
      } else if (row.item) {
        exact.try_emplace(items[i], i);
      }
    }
  }
  std::vector<PropertyTableEntry> rows;
  std::vector<std::string_view> items;
  std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> exact;
  std::vector<std::size_t> open;  // prefix and catch-all rows, in table order
};

struct PropertyTables {
  std::vector<Table> kinds;
  Table shared[2];
};

// Published once by buildPropertyTables and never changed or freed.
std::atomic<const PropertyTables*> g_tables{nullptr};

// The first row in table order that takes the item.
const PropertyTableEntry* findRow(const Table& table, std::string_view item) {
  const auto exact = table.exact.find(item);
  const std::size_t first = exact == table.exact.end() ? table.rows.size() : exact->second;
  for (const std::size_t i : table.open) {
    if (i > first) break;
    const PropertyTableEntry& row = table.rows[i];
    if (row.matchAny || StringUtils::startsWithNoCase(item, table.items[i])) return &row;
  }
  return first < table.rows.size() ? &table.rows[first] : nullptr;
}

// The row of an item of a kind: its kind's table first, then the shared
// ones.
const PropertyTableEntry* rowOf(const PropertyTables& tables, int32_t kind, std::string_view item) {
  const PropertyTableEntry* row = nullptr;
  if (kind >= 0 && static_cast<std::size_t>(kind) < tables.kinds.size())
    row = findRow(tables.kinds[static_cast<std::size_t>(kind)], item);
  if (!row) row = findRow(tables.shared[0], item);
  if (!row) row = findRow(tables.shared[1], item);
  return row;
}

// The rows a thread looked up last, by kind and item as written: the
// tables never change once published, and a configuration reads and sets
// the same items board after board and channel after channel. A slot is
// chosen by the kind, the item's length and its first and last letters.
class RowCache {
 public:
  const PropertyTableEntry* find(const PropertyTables& tables, int32_t kind, std::string_view item) {
    Slot& slot = slots_[slotOf(kind, item)];
    if (slot.tables != &tables || slot.kind != kind || slot.item != item) {
      slot.tables = &tables;
      slot.kind = kind;
      slot.item = item;
      slot.row = rowOf(tables, kind, item);
    }
    return slot.row;
  }

 private:
  static constexpr std::size_t kSlots = 128;
  static std::size_t slotOf(int32_t kind, std::string_view item) {
    std::size_t key = static_cast<std::size_t>(kind) * 31u + item.size();
    if (!item.empty())
      key = key * 131u + static_cast<unsigned char>(item.front()) * 7u + static_cast<unsigned char>(item.back());
    return key % kSlots;
  }
  struct Slot {
    const PropertyTables* tables = nullptr;
    int32_t kind = 0;
    std::string item;
    const PropertyTableEntry* row = nullptr;
  };
  std::array<Slot, kSlots> slots_;
};

// One cache per thread for the getters and setters (none once the
// thread's storage is gone).
const PropertyTableEntry* cachedRowOf(const PropertyTables& tables, int32_t kind, std::string_view item) {
  if (RowCache* cache = uni::threadCache<RowCache>()) return cache->find(tables, kind, item);
  return rowOf(tables, kind, item);
}

template <PropertyCallSpec PropertyTableEntry::*Half>
int lookupHalf(PropertyCallSpec* callEntry, int32_t kind, const char* item) {
  if (!callEntry || !item) return ERR_PARAM_INVALID;
  const std::string_view text(item);
  const PropertyTableEntry* row = nullptr;
  if (const PropertyTables* tables = g_tables.load(std::memory_order_acquire)) {
    row = cachedRowOf(*tables, kind, text);
  }
  if (!row) {
    *callEntry = kNoCall;
    return itemNotValidCode(kind);
  }
  *callEntry = row->*Half;
  return ERR_NONE;
}

}  // namespace

void PropertyTableBuilder::add(int32_t kind, std::span<const PropertyTableEntry> rows) {
  if (kind < 0) return;
  if (kinds_.size() <= static_cast<std::size_t>(kind)) kinds_.resize(static_cast<std::size_t>(kind) + 1);
  auto& table = kinds_[static_cast<std::size_t>(kind)];
  table.insert(table.end(), rows.begin(), rows.end());
}

void PropertyTableBuilder::addShared(SharedPropertyTable table, std::span<const PropertyTableEntry> rows) {
  auto& shared = shared_[static_cast<int>(table) == 0 ? 0 : 1];
  shared.insert(shared.end(), rows.begin(), rows.end());
}

bool buildPropertyTables(std::initializer_list<PropertyTableRegistration> registrations) {
  static std::once_flag once;
  bool built = false;
  std::call_once(once, [&] {
    PropertyTableBuilder builder;
    for (PropertyTableRegistration registration : registrations) {
      if (registration) registration(builder);
    }
    std::vector<Table> kinds;
    kinds.reserve(builder.kinds_.size());
    for (std::vector<PropertyTableEntry>& rows : builder.kinds_) kinds.emplace_back(std::move(rows));
    auto* tables = new PropertyTables{std::move(kinds),
                                      {Table(std::move(builder.shared_[0])), Table(std::move(builder.shared_[1]))}};
    g_tables.store(tables, std::memory_order_release);
    built = true;
  });
  return built;
}

std::span<const PropertyTableEntry> getPropertyTable(int32_t kind) {
  const PropertyTables* tables = g_tables.load(std::memory_order_acquire);
  if (!tables || kind < 0 || static_cast<std::size_t>(kind) >= tables->kinds.size()) return {};
  return tables->kinds[static_cast<std::size_t>(kind)].rows;
}

std::span<const PropertyTableEntry> getSharedPropertyTable(SharedPropertyTable table) {
  const PropertyTables* tables = g_tables.load(std::memory_order_acquire);
  if (!tables) return {};
  return tables->shared[table == SharedPropertyTable::TedsCommands ? 0 : 1].rows;
}

int lookupPropertyGetter(PropertyCallSpec* callEntry, int32_t kind, const char* item) {
  return lookupHalf<&PropertyTableEntry::getter>(callEntry, kind, item);
}

int lookupPropertySetter(PropertyCallSpec* callEntry, int32_t kind, const char* item) {
  return lookupHalf<&PropertyTableEntry::setter>(callEntry, kind, item);
}

int itemNotValidCode(int32_t kind) {
  switch (kind) {
    case TargetKind::AI:
      return ERR_AI_ITEM_NOT_VALID;
    case TargetKind::CNT:
      return ERR_CNT_ITEM_NOT_VALID;
    case TargetKind::Discret:
      return ERR_DI_ITEM_NOT_VALID;
    case TargetKind::BoardCNT:
      return ERR_BOARDCNT_ITEM_NOT_VALID;
    case TargetKind::CAN:
      return ERR_CAN_ITEM_NOT_VALID;
    case TargetKind::CANFD:
      return ERR_CANFD_ITEM_NOT_VALID;
    case TargetKind::ARef:
      return ERR_AREF_CHANNEL_NOT_VALID;
    default:
      break;
  }
  if (kind >= TargetKind::AcqProp && kind <= TargetKind::Clk1Out) return ERROR_ACQUISITION_ITEM_NOT_VALID;
  return ERR_TARGET_UNKNOWN;
}

int expandBoardList(std::vector<int32_t>& list, int32_t board, int32_t /*second*/) {
  list.clear();
  const int32_t count = g_boardCount;
  if (board == kAllBoards) {
    for (int32_t b = 0; b < count; ++b) list.push_back(b);
    return ERR_NONE;
  }
  if (board < 0 || board >= count) return ERR_BOARD_NO_NOT_VALID;
  list.push_back(board);
  return ERR_NONE;
}
