// The input of the synchronisation validator programs: the first line is a
// value text as a host sends it, the rest a property document whose
// "SyncSettings" branches are read into the board's model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "PropBoard.h"
#include "SyncSettingsModel.h"

namespace fuzz_sync {

// The value text, and the "SyncIn" property the document gave `board`;
// none for an input without a line end, a document that does not parse or
// no "SyncIn".
struct SyncBranchInput {
  std::string text;
  const Prop::Property* syncIn = nullptr;
};

inline std::optional<SyncBranchInput> readSyncBranch(const std::uint8_t* data, std::size_t size, Prop::Board& board) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  pugi::xml_document document;
  if (!document.load_buffer(input.data() + newline + 1, input.size() - newline - 1)) return std::nullopt;
  for (const pugi::xpath_node& found : document.select_nodes("//SyncSettings"))
    ProcessAcqSyncSettingsSection(found.node(), &board, 0);
  const Prop::Property* settings = board.findAcqProperty("SyncSettings");
  const Prop::Property* syncIn = settings != nullptr ? Prop::findOrNull(&settings->subProperties, "SyncIn") : nullptr;
  if (syncIn == nullptr) return std::nullopt;
  return SyncBranchInput{input.substr(0, newline), syncIn};
}

}  // namespace fuzz_sync
