// Setup rules of the self-measurements: one property write or check that a
// test case or a test list performs on a board before it measures, read
// from a "Setting" or "GetSetting" element of the board property document
// and run on a concrete board and channel through the string router.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

// What the rules run on a board have changed; the executor creates both
// false and applies what is set.
struct hwupdateneeded_tag {
  bool aiUpdateNeeded = false;
  bool arefUpdateNeeded = false;
};

// The target kinds of a rule.
enum SetupRuleType : int {
  kRuleAcqProp = 1,  // "BoardID<b>" and the path
  kRuleAI = 2,       // "BoardID<b>/AI<c>"
  kRuleAIAll = 3,    // "BoardID<b>/AIAll"; built-in rules only
  kRuleARef = 4,     // "BoardID<b>/ARef0"
};

class HWChecksAITestSetupRule {
 public:
  HWChecksAITestSetupRule() = default;
  // A write rule (the built-in rules of a measurement kind).
  HWChecksAITestSetupRule(int type, std::string path, std::string item, std::string value);

  // Runs the rule on the board and channel: 0, a positive error, or (check
  // rules only) the negative warning of the read. Sets the update flag of
  // its kind; 100010 for an unknown kind, with nothing touched.
  int executeRule(unsigned board, int channel, hwupdateneeded_tag& flags) const;
  bool operator==(const HWChecksAITestSetupRule&) const = default;

  int type = 0;
  std::string path;
  std::string value;
  std::string item;
  bool getSetting = false;
};

using HWChecksAITestSetupRuleList = std::vector<HWChecksAITestSetupRule>;

// Fills the rule from a definition element: 0, or 2 when the element is no
// valid rule (its fields then unchanged but for getSetting of a
// "GetSetting" element). A rule may touch only what a measurement sets up:
// the acquisition items on the "AcqProp" path, the AI channel items, and
// "Mode" and "Value" of the analog reference; anything else below the board
// (its identity, its EEPROM, the self tests themselves) is refused.
int readSetupRule(HWChecksAITestSetupRule& rule, const pugi::xml_node& node);

// Reads a fresh rule from the node and appends it on success: 0, or 2 with
// nothing appended.
int appendSetupRuleFromNode(const pugi::xml_node& node, HWChecksAITestSetupRuleList& list);
