// The gain self-adjustment's document work: where a range's gain factor
// lives in the self-calibration document, how a measured gain error turns
// into a new factor there, and the channel's "SelfJustageCheck" element.
// The callers own the documents; nothing here reaches a board.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfMeasTestCases.h"

namespace korva_selfjustage {

// The "Gain" node of the range: the id comes from the first element child of
// rangeList ("Range" below the calibration-method node) whose text is the
// range in volts and whose name is "ID<n>"; the node is
// "SelfCal/AI<channel>/ADC/Range/ID<n>/Gain" below selfCalRoot. 0, or
// 100010 (logged) without list, id or node.
int findSelfCalGainNode(const pugi::xml_node& rangeList, const pugi::xml_node& selfCalRoot, int channel,
                        const VALUEUNIT& range, pugi::xml_node& gain);

// The new factor of a gain case: old / (1 + error / 100), the error its
// measured result in percent (0 for another unit), the old factor the
// node's text (1.0 when it is no number). Both are kept in the case; the
// node takes the new one ("%.6f") only when the case passed and the factor
// is finite and above 0, which keeps a valid calibration from being
// replaced by a failed run. A case already given its factors is left alone,
// so storing the board twice changes nothing; a factor that cannot be
// written ends the case False.
void updateGainFactor(HWChecksAITestTest& test, pugi::xml_node gain);

// "%.6f" of the factor.
std::string gainFactorText(double factor);

// The channel's "Check" element; its unfinished cases end SetupError with
// errorValue. Empty on failure.
std::shared_ptr<pugi::xml_document> buildSelfJustageCheckXML(int channel, int errorValue,
                                                             const std::vector<HWChecksAITestTest*>& tests,
                                                             const std::string& baseTemp, const std::string& conTemp);

}  // namespace korva_selfjustage
