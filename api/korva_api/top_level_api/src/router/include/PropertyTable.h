// The property tables: one table of rows per TargetKind, through which the
// string router finds the handler of an item. Every subsystem that owns
// string properties declares its rows as constant data, one line per item,
// and hands them over in a registration function; the library builds all
// tables once, from one place, before the first string command:
//
//   void registerCanProperties(PropertyTableBuilder& tables) {
//     static constexpr Fanout kChannels{kBoardsExpanded, expandBoardList, kChannelsExpanded, expandCanChannels};
//     static constexpr PropertyTableEntry kRows[] = {
//         {callSpec(setCanMode, kChannels), callSpec(getCanMode, kChannels), "mode"},
//         {callSpec(setCanUsed, kChannels), callSpec(getCanUsed, kChannels), "used"},
//         {kNoCall, callSpec(getCanBaudRate, kChannels), "baudrate", kMatchPrefix},
//     };
//     tables.add(TargetKind::CAN, kRows);
//   }
//
//   buildPropertyTables({registerAiProperties, registerCanProperties, ...});
//
// After the build the tables are only read, from any thread, without a lock.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "TargetInfo.h"

// Handler forms. Getters write their answer into `value`, which holds the
// caller's input text on entry.
using GetterForm1 = int (*)(int board, int channel, std::string& value);
using GetterForm2 = int (*)(int board, int channel, const char* item, std::string& value);
using GetterForm4 = int (*)(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                            std::string& value);
using GetterForm5 = int (*)(int board, int channel, const std::string& argument, std::string& value);
using SetterForm1 = int (*)(int board, int channel, const char* value);
using SetterForm2 = int (*)(int board, int channel, const char* item, const char* value);
using SetterForm4 = int (*)(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value);

using PropertyHandler = std::variant<std::monostate, GetterForm1, GetterForm2, GetterForm4, GetterForm5, SetterForm1,
                                     SetterForm2, SetterForm4>;

// Board or channel list callback: empties `list`, then fills it. For the
// board list `first` is the Target's number (an index or 100010) and
// `second` 0; for the channel list `first` is the board being visited and
// `second` the SubTarget's number (an index, 100000 or 100001). A refused
// selection leaves the list empty and answers its result code.
using ListExpander = int (*)(std::vector<int32_t>& list, int32_t first, int32_t second);

// Selector modes.
inline constexpr int32_t kSelectorRefused = 1;
inline constexpr int32_t kSelectorExpanded = 2;
inline constexpr int32_t kSelectorPassed = 3;

// How the all-boards, all-channels and group selectors are treated.
struct Fanout {
  int32_t boardMode = kSelectorRefused;
  ListExpander expandBoards = nullptr;
  int32_t channelMode = kSelectorRefused;
  ListExpander expandChannels = nullptr;
};

// How one operation (get or set) of an item is carried out. callForm 0:
// the operation does not exist for the item.
struct PropertyCallSpec {
  int32_t callForm = 0;
  int32_t boardMode = kSelectorRefused;
  ListExpander expandBoards = nullptr;
  int32_t channelMode = kSelectorRefused;
  ListExpander expandChannels = nullptr;
  PropertyHandler handler;
};

inline constexpr PropertyCallSpec kNoCall{};

// A call description whose form follows from the handler's type.
template <typename Handler>
constexpr PropertyCallSpec callSpec(Handler handler, const Fanout& fanout = {}) {
  constexpr int32_t form = [] {
    if constexpr (std::is_same_v<Handler, GetterForm1> || std::is_same_v<Handler, SetterForm1>) return 1;
    if constexpr (std::is_same_v<Handler, GetterForm2> || std::is_same_v<Handler, SetterForm2>) return 2;
    if constexpr (std::is_same_v<Handler, GetterForm4> || std::is_same_v<Handler, SetterForm4>) return 4;
    if constexpr (std::is_same_v<Handler, GetterForm5>) return 5;
    return 0;
  }();
  static_assert(form != 0, "not a property handler form");
  return PropertyCallSpec{
      form, fanout.boardMode, fanout.expandBoards, fanout.channelMode, fanout.expandChannels, PropertyHandler(handler)};
}

// Match modes.
inline constexpr uint8_t kMatchExact = 0;
inline constexpr uint8_t kMatchPrefix = 1;

// One row. The item matches when `matchAny` is set; else by prefix
// (matchMode 1) or whole (any other matchMode), ignoring ASCII case. Rows
// are tried in order: prefix and catch-all rows stand after the rows they
// must not hide.
struct PropertyTableEntry {
  PropertyCallSpec setter;
  PropertyCallSpec getter;
  const char* item = nullptr;  // static text
  uint8_t matchMode = kMatchExact;
  uint8_t matchAny = 0;
};

// The shared tables, consulted for every kind after the kind's own table.
enum class SharedPropertyTable { TedsCommands = 0, TedsData = 1 };

class PropertyTableBuilder {
 public:
  // Appends rows to the kind's table, keeping their order.
  void add(int32_t kind, std::span<const PropertyTableEntry> rows);
  void addShared(SharedPropertyTable table, std::span<const PropertyTableEntry> rows);

 private:
  friend bool buildPropertyTables(std::initializer_list<void (*)(PropertyTableBuilder&)>);
  std::vector<std::vector<PropertyTableEntry>> kinds_;
  std::vector<PropertyTableEntry> shared_[2];
};

using PropertyTableRegistration = void (*)(PropertyTableBuilder&);

// Builds the process-wide tables from the registration functions, in the
// given order. The first call builds; every later call changes nothing and
// returns false. Lookups before the build find no rows.
bool buildPropertyTables(std::initializer_list<PropertyTableRegistration> registrations);

// The kind's rows; empty for a kind without table.
std::span<const PropertyTableEntry> getPropertyTable(int32_t kind);
// The rows of a shared table; empty before the build.
std::span<const PropertyTableEntry> getSharedPropertyTable(SharedPropertyTable table);

// Fill `callEntry` with the getter (setter) of the row that serves `item` for
// `kind`: the kind's table first, then the two shared tables. 0 when found;
// otherwise the kind's item code and a callEntry that calls nothing. 100007 for a
// null callEntry or item.
int lookupPropertyGetter(PropertyCallSpec* callEntry, int32_t kind, const char* item);
int lookupPropertySetter(PropertyCallSpec* callEntry, int32_t kind, const char* item);

// The kind's code for an item that no table holds.
int itemNotValidCode(int32_t kind);

// The board-list callback of the board and channel tables: 100010 lists
// every board 0 .. count-1; any other number lists itself when it is a
// board index, else the list stays empty and the result is 100030.
int expandBoardList(std::vector<int32_t>& list, int32_t board, int32_t second);
