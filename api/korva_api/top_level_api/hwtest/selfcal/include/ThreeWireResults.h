// The three-wire line-resistance measurement's result texts: a channel's
// "Check" document with one "ID" entry per range of its two line-resistance
// cases, and the texts of a case's excitation and resistance as the
// self-calibration document keeps them.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfMeasTestCases.h"

namespace korva_threewire {

// "NA" for a case never run (state 0), otherwise the state's text.
std::string resultStateText(int state);

// The excitation in mA, nine significant digits in the shortest general
// form ("1", "0.5"); empty when it is no current.
std::string excitationText(const VALUEUNIT& excitation);
// The resistance in Ohm with six decimals; "0.000000" for a value of
// another kind, which the evaluation has failed already.
std::string resistanceText(const VALUEUNIT& resistance);

// The "ID" entries of the channel's line-resistance cases below the check,
// one per range text in byte order, each holding its evaluated cases.
// Anything but exactly two such cases gives none; an excitation that is no
// current ends the writing at its case, which keeps only its Limit. The
// number of entries.
int buildLineResistanceEntries(pugi::xml_node check, const std::vector<HWChecksAITestTest*>& tests);

// The channel's "Check" document; its unfinished cases end SetupError with
// errorValue. Null when it cannot be built.
std::shared_ptr<pugi::xml_document> buildThreeWireCheckXML(int channel, int errorValue,
                                                           const std::vector<HWChecksAITestTest*>& tests,
                                                           const std::string& baseTemp, const std::string& conTemp);

}  // namespace korva_threewire
