// The test list of the gain self-adjustment: the cases of a board's
// "GainSelfJustage" definition, read like the hardware checks' so the
// self-measurement executor runs them unchanged.
#pragma once

#include "SelfTestTestList.h"

class SelfJustageAITestList : public HWChecksAITestList {
 public:
  // 0 for "GainSelfJustage" whose "Version" is formatVersion; else 2.
  int checkDefinition(const pugi::xml_node& element, int formatVersion) const override;
};
