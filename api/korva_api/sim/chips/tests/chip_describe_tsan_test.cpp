// A simulator query describes the chips while the library's thread drives
// transfers through them: each chip's own lock keeps the two apart, and a
// multiplexer takes its lock before the locks of the chips behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ApiReturnCode.h"
#include "sim_chips/Cy22150.h"
#include "sim_chips/Dac7678.h"
#include "sim_chips/Ds2482.h"
#include "sim_chips/IoExpanders.h"
#include "sim_chips/Lm73.h"
#include "sim_chips/OneWireLineSwitch.h"
#include "sim_chips/OneWireSlaves.h"
#include "sim_chips/Pca9546.h"

namespace {

using namespace korva_api_sim;

void writeFrame(IfI2CDevice& chip, std::uint8_t address7, std::initializer_list<std::uint8_t> bytes) {
  chip.writeByte(static_cast<std::uint8_t>(address7 << 1), true, false);
  std::size_t i = 0;
  for (std::uint8_t b : bytes) chip.writeByte(b, false, ++i == bytes.size());
}

TEST(ChipDescribeTsan, DescriptionsRunBesideTransfers) {
  tca6424::Device expander(0x22);
  expander.setAddress(0x22);
  dac7678::Device dac(0x4A);
  dac.setAddress(0x4A);
  std::atomic<bool> done{false};
  std::thread transfers([&] {
    for (int i = 0; i < 500; ++i) {
      const auto value = static_cast<std::uint8_t>(i);
      writeFrame(expander, 0x22, {0x84, value, value, value});
      writeFrame(dac, 0x4A, {0x32, value, 0x00});
    }
    done = true;
  });
  int described = 0;
  // At least one round, however soon the other thread ends.
  do {
    pugi::xml_document doc;
    expander.describe(doc);
    dac.describe(doc);
    // The three ports of one frame are written in one transaction, but a
    // description may fall between two of its bytes: only the shape is
    // fixed.
    EXPECT_EQ(std::distance(doc.child("Device").child("MemoryDump").children().begin(),
                            doc.child("Device").child("MemoryDump").children().end()),
              4);
    (void)expander.registerValue(tca64xx::Output, 2);
    (void)dac.code(2);
    ++described;
  } while (!done);
  transfers.join();
  EXPECT_EQ(expander.registerValue(tca64xx::Output, 0), 499 & 0xFF);
  EXPECT_EQ(dac.code(2), (499 & 0xFF) << 4);
  EXPECT_GT(described, 0);
}

// Transfers forwarded through the multiplexer, beside descriptions and
// read probes that walk the same chips from the multiplexer down.
TEST(ChipDescribeTsan, AMultiplexerForwardsBesideItsDescription) {
  auto mux = std::make_shared<pca9546::Device>(0x70);
  auto expander = std::make_shared<tca6408::Device>(0x20);
  auto sensor = std::make_shared<lm73::Device>(0x48);
  expander->setAddress(0x20);
  sensor->setAddress(0x48);
  mux->addDevice(0, expander);
  mux->addDevice(1, sensor);
  mux->setAddress(0x70);
  writeFrame(*mux, 0x70, {0x03});
  std::atomic<bool> done{false};
  std::thread transfers([&] {
    for (int i = 0; i < 300; ++i) {
      writeFrame(*mux, 0x20, {0x01, static_cast<std::uint8_t>(i)});
      writeFrame(*mux, 0x48, {0x00});
      mux->writeByte(0x91, true, false);
      std::uint8_t byte = 0;
      mux->readByte(&byte, false, false);
      mux->readByte(&byte, false, true);
    }
    done = true;
  });
  int described = 0;
  // At least one round, however soon the other thread ends.
  do {
    pugi::xml_document doc;
    const pugi::xml_node device = mux->describe(doc);
    EXPECT_EQ(std::distance(device.children("Channel").begin(), device.children("Channel").end()), 4);
    (void)mux->drivesNextRead();
    ++described;
  } while (!done);
  transfers.join();
  EXPECT_EQ(expander->registerValue(tca64xx::Output), 299 & 0xFF);
  EXPECT_GT(described, 0);
}

// The clock generator computes its outputs for a description (device lock,
// then register lock per access) while a transfer programs it.
TEST(ChipDescribeTsan, TheClockGeneratorDescribesBesideItsProgramming) {
  cy22150::Device pll(0x69);
  pll.setAddress(0x69);
  pll.setReferenceFrequency(12800000);
  std::atomic<bool> done{false};
  std::thread transfers([&] {
    for (int i = 0; i < 300; ++i) {
      writeFrame(pll, 0x69, {0x40, 0x04, static_cast<std::uint8_t>(0x10 + i % 8), 0x00});
      writeFrame(pll, 0x69, {0x09, 0x3F});
    }
    done = true;
  });
  int described = 0;
  // At least one round, however soon the other thread ends.
  do {
    pugi::xml_document doc;
    const pugi::xml_node device = pll.describe(doc);
    EXPECT_EQ(std::distance(device.child("Output").children().begin(), device.child("Output").children().end()), 6);
    (void)pll.drivesNextRead();
    ++described;
  } while (!done);
  transfers.join();
  EXPECT_EQ(pll.registerValue(0x41), 0x10 + 299 % 8);
  EXPECT_GT(described, 0);
}

// 1-Wire commands through a bridge and its line switch while the simulator
// plugs sensors onto the lines and a query describes the bridge: bridge
// lock, then switch lock, then the select expander's lock.
TEST(ChipDescribeTsan, SensorsArePluggedWhileTheBridgeRunsCommands) {
  auto select = std::make_shared<tca6408::Device>(0x20);
  select->setAddress(0x20);
  auto lineSwitch = std::make_shared<onewire::LineSwitch>(
      2, [select] { return std::size_t{select->registerValue(tca64xx::Output) & 1u}; });
  ds2482::Device bridge(0x18, 1);
  bridge.setAddress(0x18);
  bridge.setDevice(0, lineSwitch);
  std::atomic<bool> done{false};
  std::thread commands([&] {
    for (int i = 0; i < 300; ++i) {
      writeFrame(*select, 0x20, {0x01, static_cast<std::uint8_t>(i)});
      writeFrame(bridge, 0x18, {0xB4});
      writeFrame(bridge, 0x18, {0xA5, 0x33});
      writeFrame(bridge, 0x18, {0x96});
    }
    done = true;
  });
  int plugged = 0;
  // At least one round, however soon the other thread ends.
  do {
    lineSwitch->setDevice(plugged % 2, std::make_shared<ds2431::Device>(static_cast<std::uint64_t>(plugged)));
    if (plugged % 64 == 0) lineSwitch->addDevice(1, std::make_shared<ds2406::Device>(1));
    pugi::xml_document doc;
    const pugi::xml_node device = bridge.describe(doc);
    EXPECT_EQ(std::distance(device.child("OneWireChannel").children("Line").begin(),
                            device.child("OneWireChannel").children("Line").end()),
              2);
    (void)lineSwitch->device(0);
    ++plugged;
  } while (!done);
  commands.join();
  EXPECT_GT(plugged, 0);
}

}  // namespace
