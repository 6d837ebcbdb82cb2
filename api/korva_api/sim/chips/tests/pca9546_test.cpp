// The PCA9546 multiplexer with chips behind its channels: its own control
// register, forwarding to the switched-on channels, refusals that stop a
// forwarded byte, and its description.
#include "sim_chips/Pca9546.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chip_bus.h"
#include "sim_chips/IoExpanders.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;

// Records the bytes it sees and answers them with a fixed code; drives
// reads with its own byte.
class Listener : public IfI2CDevice {
 public:
  Listener(std::string name, std::vector<std::string>& log, std::uint32_t answer = ApiSuccess)
      : name_(std::move(name)), log_(log), answer_(answer) {}
  pugi::xml_node describe(pugi::xml_node parent) override {
    pugi::xml_node device = parent.append_child("Device");
    device.append_attribute("PartNumber") = name_.c_str();
    return device;
  }
  bool setAddress(std::uint8_t) override { return true; }
  std::uint8_t address() const override { return 0x21; }
  std::uint32_t writeByte(std::uint8_t data, bool, bool) override {
    log_.push_back(name_ + ":" + std::to_string(data));
    return answer_;
  }
  std::uint32_t readByte(std::uint8_t* out, bool, bool) override {
    log_.push_back(name_ + ":read");
    if (out) *out = static_cast<std::uint8_t>(name_.back());
    return answer_;
  }
  bool drivesNextRead() const override { return true; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::uint32_t answer_;
};

struct Pca9546 : ::testing::Test {
  pca9546::Device mux{0x70};
  std::vector<std::string> log;
  Bus bus{mux};
  void SetUp() override {
    for (std::uint32_t channel = 0; channel < 4; ++channel)
      ASSERT_TRUE(mux.addDevice(channel, std::make_shared<Listener>("c" + std::to_string(channel), log)));
    ASSERT_TRUE(mux.setAddress(0x70));
  }
  std::uint32_t control(std::uint8_t value) { return bus.writeFrame(0x70, {value}); }
};

TEST_F(Pca9546, TheControlRegisterChoosesTheChannelsBytesGoTo) {
  ASSERT_EQ(control(0x05), ApiSuccess);
  EXPECT_TRUE(log.empty()) << "the multiplexer's own transfer";
  EXPECT_EQ(bus.start(0x42), ApiSuccess);
  std::uint8_t byte = 0;
  EXPECT_TRUE(mux.drivesNextRead());
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, '2') << "the last chip that drives wins";
  EXPECT_EQ(log, (std::vector<std::string>{"c0:66", "c2:66", "c0:read", "c2:read"}));
  // Still forwarding after the STOP; its own address brings it back.
  log.clear();
  EXPECT_EQ(bus.start(0x44), ApiSuccess);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(bus.start(0xE1), ApiSuccess);
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x05);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(mux.controlRegister(), 0x05);
}

TEST_F(Pca9546, WithNoChannelOnNothingIsForwarded) {
  EXPECT_EQ(bus.writeFrame(0x21, {0x01, 0x02}), ApiSuccess);
  EXPECT_FALSE(mux.drivesNextRead());
  EXPECT_TRUE(log.empty());
}

TEST_F(Pca9546, ARefusingChipHidesTheByteFromTheChipsAfterIt) {
  pca9546::Device other(0x71);
  std::vector<std::string> seen;
  other.addDevice(0, std::make_shared<Listener>("a", seen));
  other.addDevice(1, std::make_shared<Listener>("b", seen, ApiFailed));
  other.addDevice(1, std::make_shared<Listener>("c", seen));
  other.addDevice(2, std::make_shared<Listener>("d", seen));
  EXPECT_FALSE(other.addDevice(4, std::make_shared<Listener>("e", seen)));
  other.setAddress(0x71);
  Bus toOther{other};
  ASSERT_EQ(toOther.writeFrame(0x71, {0x07}), ApiSuccess);
  EXPECT_EQ(toOther.start(0x42), ApiFailed);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:66", "b:66"}));

  // Bit 4 is stored, and every forwarded byte fails after channels 0..3.
  ASSERT_EQ(control(0x11), ApiSuccess);
  log.clear();
  EXPECT_EQ(bus.start(0x42), ApiFailed);
  EXPECT_EQ(log, std::vector<std::string>{"c0:66"});
  EXPECT_EQ(bus.start(0xE1), ApiSuccess);
  std::uint8_t byte = 0;
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x11);
}

TEST_F(Pca9546, ItsOwnTransfersRefuseWhatDoesNotFit) {
  std::uint8_t byte = 0;
  EXPECT_EQ(bus.data(0x01), ApiFailed) << "nothing to stop or continue";
  EXPECT_EQ(bus.start(0xE0), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiFailed) << "cannot read in writing state";
  EXPECT_EQ(bus.start(0x42), ApiFailed) << "another chip's START while writing";
  EXPECT_EQ(bus.data(0x03), ApiSuccess);
  EXPECT_EQ(bus.data(0x02, true), ApiSuccess);
  EXPECT_EQ(mux.controlRegister(), 0x02) << "the last data byte counts";
  EXPECT_EQ(bus.start(0xE1), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiFailed) << "expecting start of write transaction";
  EXPECT_EQ(mux.readByte(&byte, true, false), ApiFailed) << "write already initiated";
  EXPECT_TRUE(log.empty());
}

TEST_F(Pca9546, TheDescriptionHoldsItsChannelsAndTheirChips) {
  pca9546::Device single(0x70);
  auto expander = std::make_shared<tca6408::Device>(0x20);
  expander->setAddress(0x20);
  single.addDevice(1, expander);
  single.setAddress(0x70);
  Bus toSingle{single};
  ASSERT_EQ(toSingle.writeFrame(0x70, {0x02}), ApiSuccess);
  // The expander behind channel 1 is reached through the multiplexer.
  ASSERT_EQ(toSingle.writeFrame(0x20, {0x01, 0x5A}), ApiSuccess);
  EXPECT_EQ(expander->registerValue(tca64xx::Output), 0x5A);
  pugi::xml_document doc;
  const pugi::xml_node device = single.describe(doc);
  EXPECT_STREQ(device.attribute("PartNumber").value(), "PCA9546");
  EXPECT_STREQ(device.attribute("Address").value(), "0x70");
  EXPECT_STREQ(device.child_value("ControlRegister"), "00000010");
  std::vector<std::string> channels;
  for (pugi::xml_node channel : device.children("Channel"))
    channels.push_back(std::string(channel.attribute("Number").value()) + ":" +
                       channel.child("Device").attribute("PartNumber").value());
  EXPECT_EQ(channels, (std::vector<std::string>{"0:", "1:TCA6408", "2:", "3:"}));
  EXPECT_FALSE(single.describe(pugi::xml_node()));
}

}  // namespace
