// Board 0 with scripted BAR1 registers (the AI update tests' board), its
// timing updaters registered, every timing setting unset and, on request,
// a property model with the "AcqProp" property "Timing".
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "KorvaBackends.h"
#include "McuAccess.h"
#include "PropBoard.h"
#include "UpdateBoardFixture.h"
#include "UpdateTiming.h"

namespace timing_test {

// A microcontroller memory of bytes (unwritten bytes read 0); reads and
// writes fail while asked to, or at the addresses named.
class MemoryMcu final : public mcu_access::IfMCUAccess {
 public:
  int resetDevice(std::uint32_t) override { return 0; }
  int clearReceiveBuffer(std::uint32_t) override { return 0; }
  int writeData(std::uint32_t address, std::vector<std::uint8_t> data) override {
    if (failWrites || failAt.count(address)) return 100010;
    writes.push_back({address, data});
    for (std::size_t i = 0; i < data.size(); ++i) memory[address + static_cast<std::uint32_t>(i)] = data[i];
    return 0;
  }
  int readData(std::uint32_t address, std::size_t length, std::vector<std::uint8_t>& data) override {
    reads.push_back(address);
    if (failReads || failAt.count(address)) return 100010;
    data.clear();
    for (std::size_t i = 0; i < length; ++i) data.push_back(memory[address + static_cast<std::uint32_t>(i)]);
    return 0;
  }
  int eraseFlash() override { return 0; }
  std::uint32_t flashBaseAddress() const override { return 0; }
  int waitForAck(std::uint32_t) override { return 0; }

  std::map<std::uint32_t, std::uint8_t> memory;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> writes;
  std::vector<std::uint32_t> reads;
  bool failReads = false, failWrites = false;
  std::set<std::uint32_t> failAt;
};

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

  // The board described with the updater `timingType` and a scripted
  // microcontroller, which is returned.
  static std::shared_ptr<MemoryMcu> describeWithMcu(const std::string& timingType) {
    auto mcu = std::make_shared<MemoryMcu>();
    describeWithMcu(timingType, mcu);
    return mcu;
  }
  static void describeWithMcu(const std::string& timingType, std::shared_ptr<mcu_access::IfMCUAccess> mcu) {
    backendFactories().mcuAccess.registerType("MCU_TEST", [mcu](int) { return mcu; });
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<Properties><BoardSetup><BaseBoard><McuType>MCU_TEST</McuType><Updater><TimingUpdateType>" + timingType +
        "</TimingUpdateType></Updater></BaseBoard></BoardSetup></Properties>";
    EXPECT_TRUE(document->load_string(text.c_str()));
    documents().setPropertiesXML(document);
    backendAccess().getBackends()->createAll(0);
    backendAccess().getBackends()->createMcuAccess(0);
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
