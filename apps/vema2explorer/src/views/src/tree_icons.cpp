// The tree icon table, built once from the views' resources.
#include "views/tree_icons.h"

#include <QIcon>
#include <QPixmap>
#include <map>

// The resources live in a static library: nothing would pull them in.
// Outside the unnamed namespace, where the macro's declaration of the
// resource function would name a function that does not exist.
static void registerViewResources() { Q_INIT_RESOURCE(views); }

namespace {

struct TreeIconRow {
  std::int32_t id;
  const char* picture;
};

// Ids 1 and 2 (the local and remote systems, the demo system) show one
// picture.
constexpr TreeIconRow kTreeIcons[] = {
    {TREE_ICON_BLANK, ":/tree_icons/res/icon_blank.png"},
    {TREE_ICON_SYSTEM, ":/tree_icons/res/icon_system.png"},
    {TREE_ICON_SIMULATION, ":/tree_icons/res/icon_system.png"},
    {TREE_ICON_ENCLOSURE, ":/tree_icons/res/icon_enclosure.png"},
    {TREE_ICON_SLOT_EMPTY, ":/tree_icons/res/icon_slot_empty.png"},
    {TREE_ICON_SLOT_FULL, ":/tree_icons/res/icon_slot_full.png"},
    {TREE_ICON_PROPERTY, ":/tree_icons/res/icon_property.png"},
    {TREE_ICON_NETWORK, ":/tree_icons/res/network.png"},
    {TREE_ICON_TEMPERATURE, ":/tree_icons/res/temperature.png"},
    {TREE_ICON_DOT, ":/tree_icons/res/dot.png"},
};

std::map<std::int32_t, QIcon> buildTreeIcons() {
  registerViewResources();
  std::map<std::int32_t, QIcon> icons;
  // emplace keeps the first icon of an id listed twice.
  for (const TreeIconRow& row : kTreeIcons) icons.emplace(row.id, QIcon(QPixmap(QString::fromLatin1(row.picture))));
  return icons;
}

}  // namespace

const QIcon* getTreeIcon(std::int32_t id) {
  // A function-local static: built once even when threads race for it.
  static const std::map<std::int32_t, QIcon> icons = buildTreeIcons();
  const auto found = icons.find(id);
  return found == icons.end() ? nullptr : &found->second;
}
