// The channel's node of the board's base calibration: where the
// calibration and the AI channel updaters find a channel's calibrated
// ranges and settings in the base EEPROM document.
#pragma once
#include <pugixml.hpp>

// The channel's "AI<n>" node below the board's "BaseCal"; empty for a board
// that is not valid, one without base EEPROM document, or no such node.
// Throws std::runtime_error without a board manager.
pugi::xml_node findChannelAINodeBase(int board, int channel);
