// The command-name table, built at compile time from CommandCodes.def, and
// getCommandName.
//
// A constant array in read-only data replaces a map filled on first use: a
// fill that other threads could observe half done is not possible, and
// readers need no lock.
#include "CommandCodes.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

constexpr CommandNameEntry kCommands[] = {
#define KORVA_COMMAND_CODE(name, code) {code, #name},
#include "CommandCodes.def"
#undef KORVA_COMMAND_CODE
};

#define KORVA_COMMAND_CODE(name, code) \
  static_assert(name == (code), #name " differs between the table and vmpxi_api_codes.h");
#include "CommandCodes.def"
#undef KORVA_COMMAND_CODE

// The lookup is a binary search, so the data file must stay in code order.
static_assert(std::adjacent_find(std::begin(kCommands), std::end(kCommands),
                                 [](const CommandNameEntry& a, const CommandNameEntry& b) {
                                   return a.word >= b.word;
                                 }) == std::end(kCommands),
              "command codes must be listed once each, in ascending order");

}  // namespace

std::string getCommandName(uint32_t commandWord) {
  const auto* it = std::lower_bound(std::begin(kCommands), std::end(kCommands), commandWord,
                                    [](const CommandNameEntry& entry, uint32_t word) { return entry.word < word; });
  if (it != std::end(kCommands) && it->word == commandWord) return it->name;
  return fmt::format("UNKNOWN COMMAND (0x{:08x})", commandWord);
}

std::span<const CommandNameEntry> commandNameTable() noexcept { return kCommands; }
