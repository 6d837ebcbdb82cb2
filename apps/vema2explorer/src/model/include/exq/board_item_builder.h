// What the user sees below a board in the system tree: its name and
// display text, temperatures, connectors, firmware with version warnings,
// EEPROM state, serial numbers and base model, the information subtrees of
// its property document's sections, its channel modules and peripherals.
#pragma once
#include <cstdint>
#include <string>

#include "exq/channel_modules.h"
#include "exq/system_tree_item.h"

namespace exq {

// The EEPROM states of a board item (DeviceItem::setEepromStatus).
namespace eeprom_status {
inline constexpr std::int32_t kInOrder = 0;
// No repair from a backup possible: a status missing, a bad header or no
// automatic backup file.
inline constexpr std::int32_t kNotRepairable = 1;
// Bad data under a good header with a backup file: the EEPROM action is
// offered for this state only.
inline constexpr std::int32_t kRepairable = 2;
}  // namespace eeprom_status

// `board` is a fresh DeviceItem (or ControllerItem) already in the tree,
// with its temperatures, firmware entries and connectors set. 6 for a null
// board or document; 1000 without BoardInfo (only the temperatures are
// made) or without both ChannelProperties and SimulationInfo (after
// everything else); else the builder's result of the later of those two.
std::int32_t describeBoard(const SystemTreeItemPtr& board, const XmlDocumentPtr& properties,
                           const XmlDocumentPtr& boardDocument, const ChannelModuleMap& modules);
// From the texts of an EEPROM's Status, HeaderStatus and AutoBackupFile.
std::int32_t evaluateEepromStatus(const std::string& status, const std::string& headerStatus,
                                  const std::string& backupFile);

}  // namespace exq
