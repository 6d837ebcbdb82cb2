// Board 0 with scripted BAR1 registers (the AI update tests' board), its
// timing updaters registered, every timing setting unset and, on request,
// a property model with the "AcqProp" property "Timing".
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "KorvaBackends.h"
#include "PropBoard.h"
#include "UpdateBoardFixture.h"
#include "UpdateTiming.h"

namespace timing_test {

using param_update_timing::kUnsetCode;
using param_update_timing::kUnsetFloat;

class TimingBoardTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    param_update_timing::registerUpdateTimingBackends();
    unsetTimingSettings();
  }

  // Every timing setting of the record as a host that set nothing leaves it.
  static void unsetTimingSettings() {
    BOARD_ACQUISITION_PROP& t = record().AcqProp;
    for (std::uint32_t* code : {&t.OperationMode, &t.TimeSource, &t.OptionIrig, &t.ExtClk, &t.Enable})
      *code = kUnsetCode;
    for (float* value : {&t.OptionExtClkDiv, &t.PropCoeff, &t.IntCoeff, &t.ControlValue, &t.DelayComp,
                         &t.IrigOutDelayComp, &t.Year, &t.Day, &t.Second})
      *value = kUnsetFloat;
    t.CorrLimit = BoardValueWithUnit{kUnsetFloat, kNoUnitCode};
  }

  // A property model with "AcqProp"/"Timing"; its sub-property "CorrLimit"
  // gets the attributes given (name, value) unless `corrLimit` is false.
  static Prop::Property& giveBoardTiming(bool corrLimit = false,
                                         std::vector<std::pair<std::string, std::string>> attributes = {}) {
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& timing = model->sections["AcqProp"].properties.getOrCreate("Timing");
    if (corrLimit) {
      Prop::Property& limit = timing.subProperties.getOrCreate("CorrLimit");
      for (const auto& [name, value] : attributes) limit.attributes.set(name, Prop::ValueVariant(value));
    }
    documents().setPropBoard(model);
    return timing;
  }

  std::vector<std::uint32_t> writesTo(std::uint32_t offset) const {
    std::vector<std::uint32_t> out;
    for (const auto& [where, value] : registers->writes)
      if (where == offset) out.push_back(value);
    return out;
  }

  param_update_timing::UpdateTimingLegacy legacy;
};

}  // namespace timing_test
