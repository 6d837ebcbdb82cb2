// The icons of the rows of the system trees, by number.
#pragma once
#include <cstdint>

class QIcon;

// The numbers the tree model chooses its row icons by.
enum TreeIconId : std::int32_t {
  TREE_ICON_BLANK = 0,
  TREE_ICON_SYSTEM = 1,
  TREE_ICON_SIMULATION = 2,
  TREE_ICON_ENCLOSURE = 3,
  TREE_ICON_SLOT_EMPTY = 4,
  TREE_ICON_SLOT_FULL = 5,
  TREE_ICON_PROPERTY = 6,
  TREE_ICON_NETWORK = 7,
  TREE_ICON_TEMPERATURE = 8,
  TREE_ICON_DOT = 24,
};

// The table's icon of that number, null for a number without one. The
// first call (on the GUI thread, with the application object made) builds
// the table; its icons live until the program ends, so a caller may keep
// the pointer.
const QIcon* getTreeIcon(std::int32_t id);
