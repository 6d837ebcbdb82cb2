// The CAN back end on BAR 1 of a simulated 1172:0006 function, mapped
// through the kernel services as the device host maps it: the driver's SPI
// transactions reach pcisim's SPI master and MCP2515 models, and a frame
// sent in loop-back mode comes out of the function as the record the
// library's CAN core reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_can.h"
#include "korva/korva_results.h"
#include "korva_test/plat_root.h"
#include "pcisim/BoardModel.h"
#include "pcisim/PciMachine.h"
#include "plat/devices.h"

namespace {

// BAR 1 of the function as the bus reaches it.
class FunctionBar1 : public kos::IoSpace {
 public:
  explicit FunctionBar1(pcisim::PciFunction& f) : f_(f) {}
  std::uint32_t read32(std::uint64_t offset) override {
    // Stays all ones if the function does not fill it in, as a PCI read that nobody answers
    // returns.
    std::uint32_t value = 0xFFFFFFFF;
    f_.read32(1, offset, value);
    return value;
  }
  void write32(std::uint64_t offset, std::uint32_t value) override { f_.write32(1, offset, value); }

 private:
  // The function belongs to the PciMachine, which must outlive this window; the fixture declares
  // machine_ before space_, so the window is destroyed first.
  pcisim::PciFunction& f_;
};

// Word i of a record, little-endian: bytes 00 00 8C 04 give 0x048C0000. The top byte is made
// unsigned before the shift, so it cannot run into the sign bit of an int.
std::uint32_t word(const std::vector<std::uint8_t>& r, int i) {
  return r[4 * i] | r[4 * i + 1] << 8 | r[4 * i + 2] << 16 | static_cast<std::uint32_t>(r[4 * i + 3]) << 24;
}

// Loads a one-device machine from a description file, maps the function's BAR 1 for the driver's
// CAN back end and collects in records_ what the board puts out. Tests drive the back end through
// its operations and look at the other end through model().
class CanOnPcisim : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    // An ofstream does not create folders, so the folder must exist before the description is
    // written.
    std::filesystem::create_directories(root() / "machine");
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // load() reads it. The ampersands of the instance path are escaped for XML.
    std::ofstream(plat::machineDescriptionPath())
        << "<machine><device instance='PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10'"
           " bus='3' address='0x50000' service='korva'><board>"
        << boardEntry() << "</board></device></machine>";
    std::string error;
    ASSERT_TRUE(machine_.load(KORVA_LISTING_FOLDER, error)) << error;
    pcisim::PciFunction& f = machine_.at(0);
    ASSERT_NE(f.board(), nullptr);
    space_ = std::make_unique<FunctionBar1>(f);
    // Registered at the function's own BAR address and length, which the resource descriptor
    // repeats, so the range the driver maps leads to the model.
    kos::registerIoSpace(f.barAddress(1), f.barLength(1), space_.get());
    descriptor_ = {kos::ResourceType::Memory, f.barAddress(1), f.barLength(1)};
    resources_ = {&descriptor_, 1};
    object_.resources = &resources_;
    bar_ = korva::t_bar_new(&object_, &powers_, &log_, 0);  // the only memory resource
    ASSERT_EQ(korva::power_prepare_all(&powers_), kos::STATUS_SUCCESS);
    can_ = korva::t_can_backend_new(bar_, &log_);
    // Each record is copied, since the callback gets just a pointer and a length; records_ keeps
    // them in the order they came out.
    f.board()->setFrameOut(
        [this](const std::uint8_t* record, std::size_t bytes) { records_.emplace_back(record, record + bytes); });
  }
  // The board behind the function: the one most tests need has no CAN
  // data file.
  virtual std::string boardEntry() {
    return "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
  }
  // Undoes SetUp backwards: the CAN back end goes before the BAR it uses, and the window is
  // unregistered once no driver object is left to reach it.
  void TearDown() override {
    korva::t_async_backend* b = korva::t_can_backend_base(can_);
    b->ops->destroy(b);
    b->ops->del(b);
    korva::power_release_all(&powers_);
    korva::t_bar_delete(bar_);
    kos::unregisterIoSpace(descriptor_.start);
    PlatRootFixture::TearDown();
  }
  korva::t_async_backend* backend() { return korva::t_can_backend_base(can_); }
  pcisim::BoardModel& model() { return *machine_.at(0).board(); }
  korva::t_can_frame frame(std::uint8_t channel, std::uint32_t id, std::uint8_t flags, std::uint8_t dlc) {
    // The frame is built from a request record by the driver's own parser, so the tests send what
    // a request would. The identifier lands at offset 12, then flags, channel and length at 16 to
    // 18 and the data from 19.
    korva::t_ioctl_data r = BoardFixture::record(15, {0, id});
    r.bytes[16] = flags;
    r.bytes[17] = channel;
    r.bytes[18] = dlc;
    // Each channel has its own data: channel 1 sends 0x10 to 0x17, so a record from the wrong
    // channel shows.
    for (int i = 0; i < 8; ++i) r.bytes[19 + i] = static_cast<std::uint8_t>(0x10 * channel + i);
    korva::t_can_frame f;
    EXPECT_EQ(korva::make_can_frame(&r, &f), korva::ApiSuccess);
    return f;
  }

  // The bit timing every test configures, in loop-back mode or not.
  static korva::t_can_config bitTimed(std::uint32_t loopback) {
    korva::t_can_config config;
    config.bit_timing[0] = 0x01;
    config.bit_timing[1] = 0xB8;
    config.bit_timing[2] = 0x05;
    config.loopback = loopback;
    return config;
  }
  using BoardFixture = korva_test::BoardFixture;
  kos::ManualClock clock_;
  pcisim::PciMachine machine_;
  std::unique_ptr<FunctionBar1> space_;
  kos::ResourceDescriptor descriptor_{};
  kos::ResourceList resources_{};
  korva::KORVA_DEVICE_OBJECT object_;
  korva::t_power_list powers_;
  korva::t_log log_;
  korva::t_bar* bar_ = nullptr;
  korva::t_can_backend* can_ = nullptr;
  std::vector<std::vector<std::uint8_t>> records_;
};

TEST_F(CanOnPcisim, LoopBackFramesComeOutAsTheLibraryReadsThem) {
  ASSERT_EQ(korva::t_can_backend_set_channel_count(can_, 4), korva::ApiSuccess);
  const korva::t_can_config config = bitTimed(1);
  struct Case {
    std::uint8_t channel;
    std::uint32_t id;
    std::uint8_t flags, dlc;
    // The expected first word. An 11-bit identifier sits in the top bits of the 29-bit field, so
    // 0x7FF becomes 0x1FFC0000; an extended one (flags 1) fills the field and sets bit 30.
    std::uint32_t header;
  } cases[] = {
      {0, 0x123, 0, 2, 0x123u << 18},
      {1, 0x12345678, 1, 8, 0x12345678u | 1u << 30},
      {2, 0x7FF, 0, 0, 0x7FFu << 18},
      {3, 0x1ABCDEF, 1, 5, 0x1ABCDEFu | 1u << 30},
  };
  // All four channels run before the first frame is sent, so each frame must come back on its own
  // channel alone.
  for (const Case& c : cases) {
    ASSERT_EQ(backend()->ops->can_configure_channel(backend(), c.channel, &config), korva::ApiSuccess);
    ASSERT_EQ(backend()->ops->can_start_channel(backend(), c.channel), korva::ApiSuccess);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const korva::t_can_frame f = frame(c.channel, c.id, c.flags, c.dlc);
    ASSERT_EQ(backend()->ops->can_send_frame(backend(), &f), korva::ApiSuccess);
  }
  // One record per frame, without advancing the machine: loop-back frames come out during the
  // send. The loop below indexes four records, so a wrong count has to end the test here.
  ASSERT_EQ(records_.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const std::vector<std::uint8_t>& r = records_[i];
    EXPECT_EQ(word(r, 0), c.header);
    // One bit from 28 up names the channel and the length sits from bit 24: channel 3 with 5 bytes
    // gives 0x85000000.
    EXPECT_EQ(word(r, 1), (0x10000000u << c.channel) | static_cast<std::uint32_t>(c.dlc) << 24);
    // The record holds the data last byte first, from offset 12: channel 0 with 2 bytes gives
    // 0x01, 0x00.
    for (std::uint32_t k = 0; k < c.dlc; ++k) EXPECT_EQ(r[12 + k], 0x10 * c.channel + (c.dlc - 1 - k));
    if (i) {
      // Equal stamps are allowed, as two frames may fall into the same tick.
      EXPECT_GE(word(r, 2), word(records_[i - 1], 2));  // the board's 10 MHz count
    }
  }
  // The low four control bits stand for the four channels, all on while they run and all off after
  // stop_acquisition.
  EXPECT_EQ(model().can().read32(pcisim::CanSpiMaster::kControl) & 0xF, 0xFu);
  ASSERT_EQ(backend()->ops->stop_acquisition(backend()), korva::ApiSuccess);
  EXPECT_EQ(model().can().read32(pcisim::CanSpiMaster::kControl) & 0xF, 0u);
  // Register 0x0E is the MCP2515's CANSTAT, whose top three bits give the operating mode; 4 is
  // configuration mode.
  for (std::uint32_t n = 0; n < 4; ++n) EXPECT_EQ(model().can().reg(n, 0x0E) >> 5, 4) << n;
}

TEST_F(CanOnPcisim, TheKnobsMakeTheControllersFailAsABrokenBoardDoes) {
  ASSERT_EQ(korva::t_can_backend_set_channel_count(can_, 1), korva::ApiSuccess);
  korva::t_can_config config;
  model().can().setKnobs({true, 0});
  std::uint8_t value = 0;
  EXPECT_EQ(backend()->ops->can_read_mcp2515_register(backend(), 0, 0x0E, &value), korva::ApiCANMCP2515SPITimeout);
  model().can().setKnobs({false, 1});
  EXPECT_EQ(backend()->ops->can_configure_channel(backend(), 0, &config), korva::ApiSuccess);  // already in conf
  // Starting needs the controller to leave configuration mode, which it does not do with this knob
  // set, so the wait times out.
  EXPECT_EQ(backend()->ops->can_start_channel(backend(), 0), korva::ApiCANMCP2515SPITimeout);
  // A failed start must leave the channel off on both sides, in the driver's flag and in the
  // board's control bit.
  EXPECT_FALSE(can_->channels[0].running);
  EXPECT_EQ(model().can().read32(pcisim::CanSpiMaster::kControl) & 1u, 0u);
  // The pin reset works on a controller that answers again.
  model().can().setKnobs({false, 0});
  EXPECT_EQ(backend()->ops->reset(backend()), korva::ApiSuccess);
  EXPECT_EQ(can_->channels[0].mcp.state, korva::MCP_INIT);
}

// The CAN board with its CAN data file: what the driver starts receiving
// comes out of the function at the file's times.
class CanReceptionOnPcisim : public CanOnPcisim {
 protected:
  // SetUp calls this after the base SetUp and before the machine loads, so root() is usable and
  // bus.can exists when the description names it. Each line gives identifier, time in seconds and
  // data bytes; the star marks an extended identifier.
  std::string boardEntry() override {
    std::filesystem::create_directories(root() / "machine");
    std::ofstream(root() / "machine" / "bus.can") << "0x321 0.001 AA BB\n0x1ABCDEF* 0.002 01\n";
    return "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber><CANDataFile>bus.can</CANDataFile>";
  }
};

TEST_F(CanReceptionOnPcisim, AStartedChannelReceivesTheDataFileUntilItStops) {
  ASSERT_EQ(korva::t_can_backend_set_channel_count(can_, 4), korva::ApiSuccess);
  for (std::uint32_t channel : {1u, 2u}) {
    const korva::t_can_config config = bitTimed(channel == 1);  // channel 1 loops back: nothing of the bus
    ASSERT_EQ(backend()->ops->can_configure_channel(backend(), channel, &config), korva::ApiSuccess);
  }
  // Runs 1 ms with the channels configured only, which also moves the later start away from time
  // zero and so shows in the stamps.
  machine_.advance(1'000'000);
  EXPECT_TRUE(records_.empty()) << "configured, not started";
  for (std::uint32_t channel : {1u, 2u})
    ASSERT_EQ(backend()->ops->can_start_channel(backend(), channel), korva::ApiSuccess);
  // Ends at 3.5 ms, past both frames of the file, which are due at 2 ms and 3 ms.
  machine_.advance(2'500'000);  // the file's times count from the start at 1 ms
  ASSERT_EQ(records_.size(), 2u);
  struct Expected {
    std::uint32_t header, lengthWord, stamp;
    std::vector<std::uint8_t> data;  // as the record holds them, last byte first
  } expected[] = {{0x321u << 18, 0x40000000u | 2u << 24, 20'000, {0xBB, 0xAA}},
                  {0x1ABCDEFu | 1u << 30, 0x40000000u | 1u << 24, 30'000, {0x01}}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(word(records_[i], 0), expected[i].header) << i;
    EXPECT_EQ(word(records_[i], 1), expected[i].lengthWord) << i;
    EXPECT_EQ(word(records_[i], 2), expected[i].stamp) << i;
    EXPECT_EQ(std::vector<std::uint8_t>(records_[i].begin() + 12, records_[i].begin() + 12 + expected[i].data.size()),
              expected[i].data)
        << i;
  }
  ASSERT_EQ(backend()->ops->can_stop_channel(backend(), 2), korva::ApiSuccess);
  machine_.advance(10'000'000);
  EXPECT_EQ(records_.size(), 2u) << "a stopped channel receives nothing";
}

}  // namespace
