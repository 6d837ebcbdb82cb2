// An executor of the hardware-check instance over a test list of its own,
// with the template's fixed acquisition properties: what a derived check
// provides, and no more.
#pragma once

#include "SelfMeasExecutor.h"

class ProbeExecutor : public SelfMeasExecutor<HWChecksAITestTest> {
 public:
  HWChecksAITestList& getTestList() override { return list; }
  int SetupImplicitAcqProps(HWChecksAITestList& tests, int boardno) override {
    return SelfMeasExecutor::SetupImplicitAcqProps(tests, boardno);
  }
  HWChecksAITestList list;
};
