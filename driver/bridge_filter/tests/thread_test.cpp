// Requests of several threads on one bridge: the controller register takes
// one command at a time, so without the filter's lock one thread's command
// would overwrite another's and a word would land in the wrong place.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bridge_bus.h"
#include "korva_test/plat_root.h"
#include "pcisim/BridgeFunction.h"
#include "vema2/vema2_requests.h"

namespace {

using pcisim::BridgeFunction;

class Vema2Threads : public korva_test::PlatRootFixture {};

TEST_F(Vema2Threads, WordRequestsOfTwoThreadsEachLandWhereTheyAreSent) {
  plat::PciFunctionEntry entry;
  entry.instanceId = "PCI\\VEN_12D8&DEV_E110\\3&1";
  BridgeFunction bridge(entry, pcisim::kBridgeE110);
  BridgeFunction::Knobs knobs;
  knobs.busyTime = std::chrono::microseconds(20);
  bridge.setKnobs(knobs);
  vema2::BridgeState state;
  const vema2::BusInterface bus = vema2_test::busOf(bridge);
  ASSERT_TRUE(vema2::bridgeIdentify(state, &bus));

  auto writer = [&](std::uint16_t first, std::uint16_t tag, int& failures) {
    for (std::uint16_t i = first; i < first + 64; ++i) {
      std::uint16_t pair[2] = {i, static_cast<std::uint16_t>(tag | i)};
      std::uint32_t information = 0;
      bool passDown = false;
      if (vema2::bridgeDeviceControl(state, vema2::requestCode(5), pair, 4, &information, &passDown) != 0) ++failures;
      std::uint16_t back[2] = {i, 0};
      if (vema2::bridgeDeviceControl(state, vema2::requestCode(3), back, 4, &information, &passDown) != 0 ||
          back[1] != pair[1])
        ++failures;
    }
  };
  int failuresA = 0;
  int failuresB = 0;
  std::thread a(writer, 0, 0xA000, std::ref(failuresA));
  std::thread b(writer, 64, 0xB000, std::ref(failuresB));
  a.join();
  b.join();
  EXPECT_EQ(failuresA + failuresB, 0);
  std::uint16_t words[pcisim::kBridgeEepromWords];
  BridgeFunction::readImage(entry.instanceId, words);
  for (std::uint16_t i = 0; i < 128; ++i) EXPECT_EQ(words[i], (i < 64 ? 0xA000 : 0xB000) | i) << i;
}

}  // namespace
