// The items of a board that its property document's sections do not give
// as they stand: the channel modules on its analog inputs (from their TEDS)
// and the peripheral devices the document lists.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "exq/system_tree_item.h"

namespace exq {

// Channel name ("AI0") to (module text, TEDS chain document text), in
// byte-wise order of the names: AI10 before AI2.
using ChannelModuleMap = std::map<std::string, std::pair<std::string, std::string>>;

// A "ChannelModules" item below the board's "BoardInfo" item, one item per
// module whose TEDS information could be read, with its "SerialNumber" and
// "CalDate". 6 for a null board, 1 for modules but no "BoardInfo" item,
// else 0.
std::int32_t addChannelModules(const SystemTreeItemPtr& board, const ChannelModuleMap& modules);
// A "PeripheralDevices" item with a "Device" per peripheral, whose display
// name is added to the board's texts too. Always 0.
std::int32_t addPeripheralDevices(const SystemTreeItemPtr& board, const XmlDocumentPtr& properties);

// The TEDS calibration date of `days` (a whole decimal number of days since
// 1 January 1998), "dd.mm.yyyy"; empty when the text is no such number or
// the date falls outside the years 1400 to 9999.
std::string tedsCalibrationDate(const std::string& days);

}  // namespace exq
