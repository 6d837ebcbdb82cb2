// The assembled library started in-process on simulated 4130 LV boards (or
// the boards of a fixture's own configuration), board 0 opened on the
// device layer as the open command opens it; and the simulated chips a test
// reads back what the library wrote through.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "api_configuration.h"
#include "korva_test/plat_root.h"
#include "sim_chips/SimChips.h"
#include "simulated_4130_lv.h"
#include "system_sim/SimulatorSingleton.h"
#include "vmpxi_api.h"

namespace korva_test {

class SimulatedLibraryFixture : public PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    ASSERT_TRUE(writeApiConfiguration(configuration()));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -1);
    ASSERT_TRUE(RtOpen(0));
  }
  void TearDown() override {
    VeMaDriverDeInit();
    PlatRootFixture::TearDown();
  }

  // The configuration document the library starts with.
  virtual std::string configuration() const { return simulated4130LvConfiguration(1); }

  // The driver start's own checks open and close each board, and that open
  // runs the bring-up once. A test that watches the bring-up marks it not
  // run, as the reinit command does, so the next bring-up runs in full.
  static void forgetBringUp(int board) { getBoardMgr().part<BoardIdentity>(board)->setInitDone(false); }

  // The simulated chip of board 0 at the 7-bit address on the bus, of that
  // model, or null.
  template <class Chip = IfI2CDevice>
  static std::shared_ptr<Chip> chipAt(std::uint32_t bus, std::uint8_t address7) {
    for (const auto& device : sim::systemSimulator().getI2CDevices(0, bus)) {
      auto chip = std::dynamic_pointer_cast<Chip>(device);
      if (chip && chip->address() == address7) return chip;
    }
    return nullptr;
  }
};

}  // namespace korva_test
