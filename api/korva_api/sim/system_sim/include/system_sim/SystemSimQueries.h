// The simulator's state queries of the "api/KorvaSystemSim" property: one
// XML request element names the state to report (a board's register and
// I2C state, CAN controllers, filter coefficients, AO amplitude generator,
// microcontroller, sub-board configuration registers, an I2C chip, the PTP
// daemon configuration of the board's timing updater) and the answer is an
// indented XML text.
#pragma once
#include <functional>
#include <pugixml.hpp>
#include <string>

namespace param_update_timing {
class IfUpdateTiming;
}

namespace sim {

// `request` is the request element's name, `board` its "board" attribute,
// `element` the request element with the further attributes. The answer
// text goes into `value`. Results: 0; 100008 (ERR_TARGET_UNKNOWN) for a
// request of another name; 100010 (ERR_INTERNAL_ERROR) without a
// simulator, for a missing or unusable attribute, or when the board has no
// such model (an unknown board has none); for "ptp4lconffilecontent" on a
// board with a timing updater, what reading its configuration text answers
// (100011 while the timing updaters are not part of the library). `value` is left alone on
// every refusal.
int querySystemSim(const std::string& request, int board, const pugi::xml_node& element, std::string& value);

}  // namespace sim
