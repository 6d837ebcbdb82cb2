// A simulated board opened by RtOpen whose microcontroller is an AN3155
// peer behind the simulator's microcontroller block; its register writes of
// the microcontroller's lines and UART are recorded. Waits run on a manual
// clock, so no test sleeps through a time-out.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "BoardRegisters.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ManualWaitClock.h"
#include "McuAccess.h"
#include "an3155_peer.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "korva_test/plat_root.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "system_sim/SimulatorSingleton.h"

namespace mcu_test {

// "bar:offset=value" of every write to the watched registers.
struct McuRegisterLog {
  std::vector<std::string> writes;
  void onWrite(sim::KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  // The values written to one register, in order.
  std::vector<std::uint32_t> valuesOf(std::uint32_t bar, std::uint32_t offset) const;
};

class McuBoardFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives board 0 the "McuType" and restarts its peripherals, so that the
  // simulator connects the peer.
  void describe(const char* mcuType);
  void setRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  // The board's access object as its back-end slot makes it.
  std::shared_ptr<mcu_access::IfMCUAccess> makeAccess();
  // Puts the peer into its boot loader, as resetDevice(0) leaves it.
  void startBootLoader();

  std::shared_ptr<An3155Peer> peer = std::make_shared<An3155Peer>();
  McuRegisterLog registers;
  korva_test::ManualWaitClock clock;
};

}  // namespace mcu_test
