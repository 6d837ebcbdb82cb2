// The readers of the board-wide source lists of the board property
// document: the constant signal sources ("SourceChannel_A_CONST") and the
// function generator's lookup tables ("FGenProperties") below
// "SharedChannelProperties", into the board's sharedSections, and the
// counter signal sources ("CounterSignalSources") below
// "ChannelProperties", into its signalSources. Each answers 0, or
// 0xFFFFFFFF when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

namespace xml_const_signalsources {

// A section present already is not read again (0xFFFFFFFF).
uint32_t process_const_signalsources(pugi::xml_node xml_node, Prop::Board* board_prop);
uint32_t process_fgen_properties(pugi::xml_node xml_node, Prop::Board* board_prop);
// One "Const<n>" or "LookupCsv<n>" element of the section section_name.
uint32_t process_const(pugi::xml_node xml_node, Prop::Board* board_prop, const char* section_name);
uint32_t process_lookup_csv(pugi::xml_node xml_node, Prop::Board* board_prop, const char* section_name);

}  // namespace xml_const_signalsources

namespace xml_signalsources {

uint32_t process_signalsources(pugi::xml_node xml_node, Prop::Board* board_prop);
// One "Signal": skipped (0) without "Name", refused when its name is read.
uint32_t process_signalsources_signal(pugi::xml_node xml_node, Prop::Board* board_prop);
// A "Threshold" or "ReTrigger" element of the signal mode_name.
uint32_t process_signalsources_signal_threshold_retrigger(pugi::xml_node xml_node, Prop::Board* board_prop,
                                                          const char* mode_name);

}  // namespace xml_signalsources
