// Every board of a system branch, with the place the simulation
// configuration gives it: the boards in the slots of the branch's
// enclosures, and the orphans below the root (boards the installed listing
// has no slot for) in the enclosure and slot the device library reported.
// The one walk that saves, counts and reports of a branch share, so that
// none of them passes over the orphans.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exq/system_tree_item.h"

namespace exq {

// The type of an orphan board item: a board below the root.
inline constexpr std::int32_t kOrphanBoard = 6;
// The model code of the listing's enclosure for every enclosure it does
// not list.
inline constexpr std::int32_t kUnlistedEnclosureModel = 0x01FFFFF0;

struct BranchBoard {
  std::shared_ptr<DeviceItem> board;
  // The position of its enclosure among the root's enclosures (the
  // configuration's EncNumber); -1 when the board names none.
  std::int32_t enclosure = -1;
  // Its slot counted from the enclosure's first (the configuration's
  // SlotNumber).
  std::int32_t slot = 0;
  // In a slot of its enclosure; false for an orphan.
  bool placed = false;
};

// An orphan board item in that enclosure and slot, as the device library
// reports a board its enclosure has no slot for (shown as an error).
std::shared_ptr<DeviceItem> makeOrphanBoard(std::int32_t enclosure, std::int32_t slot);

// In the order the configuration lists them: per enclosure its placed
// boards in child order, then the orphans naming that enclosure; last the
// orphans naming an enclosure the branch does not have (or none).
std::vector<BranchBoard> branchBoards(const SystemTreeItem& root);

// "<board name> in slot <slot> of enclosure <position>", as a message names
// a board.
std::string describeBranchBoard(const BranchBoard& board);

}  // namespace exq
