#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ApiReturnCode.h"
#include "KorvaConfig.h"
#include "board_sim/KorvaI2CSim.h"
#include "board_sim/OneWireMemories.h"
#include "fake_system.h"
#include "plat/processor_slots.h"
#include "plat/system.h"
#include "sim_chips/IoExpanders.h"
#include "sim_chips/OneWireLineSwitch.h"
#include "sim_chips/Pca9546.h"

namespace {

using sim::KorvaI2CSim;

// A chip that records every byte it is handed and when, and runs
// `onAccess` at each access; it drives reads of a read transfer addressed
// to it.
class ProbeChip : public IfI2CDevice {
 public:
  explicit ProbeChip(std::uint8_t address, std::uint8_t answer = 0) : address_(address), answer_(answer) {}
  pugi::xml_node describe(pugi::xml_node parent) override { return parent.append_child("Device"); }
  bool setAddress(std::uint8_t address) override {
    address_ = address;
    return true;
  }
  std::uint8_t address() const override { return address_; }
  std::uint32_t writeByte(std::uint8_t data, bool start, bool) override {
    bytes.push_back(data);
    times.push_back(std::chrono::steady_clock::now());
    if (onAccess) onAccess();
    if (start) reading_ = data == (address_ << 1 | 1);
    if (throwing) throw std::runtime_error("probe fault");
    return ApiSuccess;
  }
  std::uint32_t readByte(std::uint8_t* out, bool, bool) override {
    times.push_back(std::chrono::steady_clock::now());
    if (onAccess) onAccess();
    if (throwing) throw std::runtime_error("probe fault");
    if (reading_ && out) *out = answer_;
    return ApiSuccess;
  }
  bool drivesNextRead() const override { return reading_; }
  std::vector<std::uint8_t> bytes;
  std::vector<std::chrono::steady_clock::time_point> times;
  bool throwing = false;
  std::function<void()> onAccess;

 private:
  std::uint8_t address_;
  std::uint8_t answer_;
  bool reading_ = false;
};

class I2CSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "false");
    board.bar.reset(0);
    board.boardIndex = 0;
    board.host = &system.host;
    board.system = &system;
  }
  void TearDown() override { KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "true"); }
  void initWith(std::int32_t archetype, std::int32_t channels = 0, std::uint32_t versionWord = 0) {
    system.host.archetypeValue = archetype;
    system.host.aiChannels = channels;
    system.host.versionWord0 = versionWord;
    i2c.init(board);
  }
  // (key, part number, address) of every chip directly on a bus.
  std::vector<std::tuple<std::uint32_t, std::string, int>> layout() {
    pugi::xml_document doc;
    std::vector<std::tuple<std::uint32_t, std::string, int>> chips;
    for (pugi::xml_node bus : i2c.describe(doc).children("Bus")) {
      for (pugi::xml_node device : bus.children("Device"))
        chips.emplace_back(std::stoul(bus.attribute("Key").value(), nullptr, 16),
                           device.attribute("PartNumber").value(),
                           std::stoi(device.attribute("Address").value(), nullptr, 16));
    }
    return chips;
  }
  // What a paced transfer did: how long it lasted, whether one of its
  // accesses found the bus more than the debt limit ahead of the clock (the
  // access then leaves the transfer owing more than the limit), and whether
  // it slept through the platform's sleep, which gives back the processor
  // slot the transfer holds as a board of a fan-out does (a spinning wait
  // keeps it).
  struct Transfer {
    std::chrono::nanoseconds lasted{};
    bool ranAhead = false;
    bool slept = false;
  };
  // A write transfer of `bytes` bytes on the selected bus, whose chips are
  // `chips`. The bus time is followed from below at each access, as the
  // bus counts it: an access takes a byte time after the one before it,
  // and starts no earlier than the chip sees it (the bus time may be
  // further on still, by the accesses' own durations and earlier debts).
  Transfer transfer(const std::vector<std::shared_ptr<ProbeChip>>& chips, int bytes) {
    Transfer t;
    std::uint64_t busAtLeast = 0;
    const std::uint64_t byteTimeNs = KorvaI2CSim::kByteTimeUs * 1000;
    for (const auto& chip : chips)
      chip->onAccess = [&t, &busAtLeast, byteTimeNs] {
        const std::uint64_t now = plat::monotonicNanoseconds();
        if (busAtLeast + byteTimeNs > now + KorvaI2CSim::kDebtLimitNs) t.ranAhead = true;
        busAtLeast = std::max(busAtLeast + byteTimeNs, now);
      };
    plat::ProcessorSlots slots(1);
    const auto begin = std::chrono::steady_clock::now();
    {
      const plat::ProcessorSlots::Held held(slots);
      for (int i = 0; i < bytes; ++i) i2c.i2cWriteByte(i == 0, i == bytes - 1, 0x20);
    }
    t.lasted = std::chrono::steady_clock::now() - begin;
    t.slept = slots.peakWaits() > 0;
    for (const auto& chip : chips) chip->onAccess = nullptr;
    return t;
  }
  // Paced transfers of `bytes` bytes until one ran ahead of the bus: a
  // thread preempted again and again may never get that far ahead (a
  // generous patience only ends a hang). The first that did.
  Transfer transferRunningAhead(const std::vector<std::shared_ptr<ProbeChip>>& chips, int bytes) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Transfer t = transfer(chips, bytes);
    while (!t.ranAhead && std::chrono::steady_clock::now() < giveUp) t = transfer(chips, bytes);
    return t;
  }
  std::size_t countOf(std::uint32_t key, const std::string& part) {
    std::size_t n = 0;
    for (const auto& [k, p, a] : layout()) n += (k == key && p == part);
    return n;
  }
  sim::testing::FakeSystem system;
  sim::SimBoardContext board;
  KorvaI2CSim i2c;
};

TEST_F(I2CSimTest, ControlRegisterSelectsTheBusAndBytesReachOnlyItsChips) {
  initWith(11);
  auto onBus = std::make_shared<ProbeChip>(0x21, 0x5A);
  auto elsewhere = std::make_shared<ProbeChip>(0x21);
  i2c.addDevice(0x400, onBus);
  i2c.addDevice(0x100, elsewhere);
  board.bar.writeRegister(1, 0x50, 0x4000000);
  EXPECT_EQ(i2c.clockSource(), 0x4000000u);
  EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x42), ApiSuccess);
  EXPECT_TRUE(i2c.transactionActive());
  EXPECT_EQ(onBus->bytes, std::vector<std::uint8_t>{0x42});
  EXPECT_TRUE(elsewhere->bytes.empty());

  // A bus change inside the transaction is ignored; after STOP it applies.
  EXPECT_EQ(i2c.i2cClockSelect(0x1000000, 1), ApiSuccess);
  EXPECT_EQ(i2c.clockSource(), 0x4000000u);
  i2c.i2cWriteByte(false, true, 0x00);
  EXPECT_FALSE(i2c.transactionActive());
  // The selection survives the STOP.
  i2c.i2cWriteByte(true, false, 0x43);
  std::uint8_t byte = 0;
  EXPECT_EQ(i2c.i2cReadByte(false, true, byte), ApiSuccess);
  EXPECT_EQ(byte, 0x5A);
  i2c.i2cClockSelect(0x1000000, 1);
  EXPECT_EQ(i2c.clockSource(), 0x1000000u);
}

TEST_F(I2CSimTest, RefusedBytesAndReadsNoChipAnswers) {
  initWith(11);
  board.bar.writeRegister(1, 0x50, 0x4000000);
  std::uint8_t byte = 0x77;
  EXPECT_EQ(i2c.i2cReadByte(true, false, byte), ApiFailed);
  EXPECT_EQ(byte, 0x77);
  EXPECT_FALSE(i2c.transactionActive());
  EXPECT_EQ(i2c.i2cWriteByte(true, true, 0x90), ApiFailed);
  EXPECT_FALSE(i2c.transactionActive());

  // Chips on the bus, none driving (0x10 is nobody's address): the read
  // is refused with a defined byte instead of the caller's old value.
  i2c.i2cWriteByte(true, false, 0x21);
  byte = 0x77;
  EXPECT_EQ(i2c.i2cReadByte(false, true, byte), ApiFailed);
  EXPECT_EQ(byte, 0);
  // Two bits set select key 3, where nothing sits.
  i2c.i2cClockSelect(0x30000, 1);
  EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x91), ApiSuccess);
  byte = 0x77;
  EXPECT_EQ(i2c.i2cReadByte(false, true, byte), ApiFailed);
  EXPECT_EQ(byte, 0);
}

// A chip's fault stays at the bus: the write still succeeds, the chips
// after it still see the byte, and a read it would drive counts as not
// driven.
TEST_F(I2CSimTest, AFaultingChipCountsAsRefusingAndTheOthersStillSeeTheByte) {
  initWith(11);
  auto faulty = std::make_shared<ProbeChip>(0x21, 0x11);
  auto after = std::make_shared<ProbeChip>(0x22, 0x5A);
  i2c.addDevice(0x400, faulty);
  i2c.addDevice(0x400, after);
  i2c.i2cClockSelect(0x4000000, 1);
  faulty->throwing = true;
  EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x43), ApiSuccess);
  EXPECT_EQ(after->bytes, std::vector<std::uint8_t>{0x43});
  faulty->throwing = false;
  EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x43), ApiSuccess);  // the faulty chip's read address
  faulty->throwing = true;
  std::uint8_t byte = 0x77;
  EXPECT_EQ(i2c.i2cReadByte(false, false, byte), ApiFailed);
  EXPECT_EQ(byte, 0);
  faulty->throwing = false;
  EXPECT_EQ(i2c.i2cReadByte(false, true, byte), ApiSuccess);
  EXPECT_EQ(byte, 0x11);
}

TEST_F(I2CSimTest, AddDeviceReplacesSameAddressAndSkipsAddressZero) {
  initWith(0);
  auto first = std::make_shared<ProbeChip>(0x33);
  auto second = std::make_shared<ProbeChip>(0x33);
  auto other = std::make_shared<ProbeChip>(0x34);
  i2c.addDevice(7, first);
  i2c.addDevice(7, other);
  i2c.addDevice(7, second);
  i2c.addDevice(7, std::make_shared<ProbeChip>(0));
  auto chips = i2c.devicesOnKey(7);
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0], other);
  EXPECT_EQ(chips[1], second);
}

// Paced, every chip access takes a byte time on the bus: a transfer ends no
// earlier than a byte time after each access but the first, whatever the
// chips on the bus, and no chip sees an access more than the debt limit
// and a byte time before its turn. The time a transfer owes is waited for
// asleep: a long transfer that ran ahead of the bus sleeps.
TEST_F(I2CSimTest, PacedTransfersLastTheirByteTimesAndWaitAsleep) {
  using std::chrono::nanoseconds;
  KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "true");
  initWith(0);
  const nanoseconds byteTime = std::chrono::microseconds(KorvaI2CSim::kByteTimeUs);
  const nanoseconds debtLimit(KorvaI2CSim::kDebtLimitNs);
  std::uint32_t key = 0x20;
  for (const auto& [chips, bytes] : {std::pair{1, 2}, std::pair{2, 10}, std::pair{3, 70}}) {
    std::vector<std::shared_ptr<ProbeChip>> bus;
    for (int i = 0; i < chips; ++i) {
      bus.push_back(std::make_shared<ProbeChip>(0x10 + i));
      i2c.addDevice(key, bus.back());
    }
    i2c.i2cClockSelect(key << 16, 1);
    key <<= 1;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < bytes; ++i) i2c.i2cWriteByte(i == 0, i == bytes - 1, 0x20);
    const auto end = std::chrono::steady_clock::now();
    const int accesses = chips * bytes;
    EXPECT_GE(end - begin, (accesses - 1) * byteTime) << chips << " chips, " << bytes << " bytes";
    for (int i = 0; i < accesses; ++i)
      EXPECT_GE(bus[i % chips]->times[i / chips] - begin, i * byteTime - debtLimit - byteTime) << "access " << i;
    // 210 accesses are 25 ms on the bus, many times the debt limit.
    if (accesses > 200) {
      const Transfer ahead = transferRunningAhead(bus, bytes);
      ASSERT_TRUE(ahead.ranAhead) << "no transfer got ahead of the bus";
      EXPECT_TRUE(ahead.slept) << "the transfer never slept";
    }
  }
}

// The bus keeps the setting between bytes and follows a change from the
// next byte on, also the return to the defaults when the settings are
// released. Paced, fifty bytes last their byte times, and a run of them
// that got more than the debt limit ahead of the bus sleeps; unpaced,
// nothing is owed and nothing sleeps.
TEST_F(I2CSimTest, PacingFollowsTheSettingFromTheNextByte) {
  initWith(0);
  const std::vector<std::shared_ptr<ProbeChip>> chips{std::make_shared<ProbeChip>(0x10)};
  i2c.addDevice(0x20, chips[0]);
  i2c.i2cClockSelect(0x200000, 1);
  const auto lasted = [](const Transfer& t) {
    return t.lasted >= 49 * std::chrono::microseconds(KorvaI2CSim::kByteTimeUs);
  };
  const auto paced = [&] {
    const Transfer t = transferRunningAhead(chips, 50);
    return lasted(t) && t.ranAhead && t.slept;
  };
  const auto sleeps = [&] { return transfer(chips, 50).slept; };
  EXPECT_FALSE(sleeps());
  KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "true");
  EXPECT_TRUE(paced());
  KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "false");
  EXPECT_FALSE(sleeps());
  KorvaConfig::releaseInstance();
  EXPECT_TRUE(paced());
}

// The byte times owed when the pacing is switched off within a transfer
// are still paid by its end.
TEST_F(I2CSimTest, ATransferSwitchedToUnpacedStillPaysItsByteTimes) {
  KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "true");
  initWith(0);
  auto chip = std::make_shared<ProbeChip>(0x10);
  i2c.addDevice(0x20, chip);
  i2c.i2cClockSelect(0x200000, 1);
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) i2c.i2cWriteByte(i == 0, false, 0x20);
  KorvaConfig::getInstance().setValue("i2c_sim/limit_speed", "false");
  i2c.i2cWriteByte(false, true, 0x20);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 7 * std::chrono::microseconds(KorvaI2CSim::kByteTimeUs));
}

TEST_F(I2CSimTest, CommonChipsAndChannelMask) {
  initWith(0);
  using Chip = std::tuple<std::uint32_t, std::string, int>;
  EXPECT_EQ(layout(), (std::vector<Chip>{{0x100, "CY22150", 0x69},
                                         {0x200, "24LCxx", 0x50},
                                         {0x400, "PCA9554", 0x3A},
                                         {0x400, "PCA9554", 0x3C},
                                         {0x800, "24LCxx", 0x50}}));
  EXPECT_EQ(KorvaI2CSim::channelMask(7), 0x800000u);
  EXPECT_THROW(KorvaI2CSim::channelMask(8), std::runtime_error);
}

// The state query's I2C element: each bus once, its chips inside.
TEST_F(I2CSimTest, TheDescriptionListsEveryBusOnceWithItsChips) {
  initWith(0);
  pugi::xml_document doc;
  std::vector<std::pair<std::string, std::size_t>> buses;
  for (pugi::xml_node bus : i2c.describe(doc).children("Bus")) {
    const auto devices = bus.children("Device");
    buses.emplace_back(bus.attribute("Key").value(),
                       static_cast<std::size_t>(std::distance(devices.begin(), devices.end())));
  }
  EXPECT_EQ(buses, (std::vector<std::pair<std::string, std::size_t>>{
                       {"0x0100", 1}, {"0x0200", 1}, {"0x0400", 2}, {"0x0800", 1}}));
}

TEST_F(I2CSimTest, ChipSetsOfArchetypes) {
  using Chip = std::tuple<std::uint32_t, std::string, int>;
  struct Case {
    std::int32_t archetype;
    std::vector<Chip> extra;  // after the common chips, in key order
    std::int32_t channels = 0;
  } cases[] = {
      {11, {{0x400, "LM73", 0x49}}},
      {13, {}},
      {1,
       {{0x400, "LM73", 0x49},
        {0x800, "PCA9554", 0x39},
        {0x800, "PCA9554", 0x3B},
        {0x800, "DAC7678", 0x4A},
        {0x800, "DS2482", 0x18}}},
      {2, {{1, "TCA6424", 0x22}, {2, "LM73", 0x48}}},
      {10,
       {{1, "AD5627R", 0x0C},
        {2, "AD5627R", 0x0C},
        {4, "AD5627R", 0x0C},
        {8, "AD5627R", 0x0C},
        {0x10, "AD5627R", 0x0C},
        {0x20, "AD5627R", 0x0C},
        {0x400, "LM73", 0x49},
        {0x400, "PCA9554", 0x3E}}},
      // The 5212 dACC with two channels: the front end of each channel
      // group, a PCA9535 per channel, the reference expander, the TEDS
      // bridge and the trim potentiometer.
      {5,
       {{1, "PCA9554", 0x70},
        {1, "PCA9554", 0x38},
        {1, "LimitMonitor", 0x21},
        {1, "LimitMonitor", 0x22},
        {0x10, "PCA9554", 0x70},
        {0x10, "PCA9554", 0x38},
        {0x10, "LimitMonitor", 0x21},
        {0x10, "LimitMonitor", 0x22},
        {0x400, "LM73", 0x49},
        {0x400, "AD5627R", 0x0C},
        {0x400, "AD5627R", 0x0F},
        {0x400, "PCA9554", 0x71},
        {0x400, "PCA9535", 0x20},
        {0x400, "PCA9535", 0x21},
        {0x400, "PCA9554", 0x39},
        {0x400, "DS2482", 0x18},
        {0x400, "AD5245", 0x2D}},
       2},
      // The 5212 dSTG with four channels: the TEDS bridge and a
      // connector-panel expander per two channels.
      {6,
       {{0x400, "LM73", 0x49},
        {0x400, "PCA9535", 0x20},
        {0x400, "PCA9535", 0x21},
        {0x400, "PCA9535", 0x22},
        {0x400, "PCA9535", 0x23},
        {0x400, "PCA9554", 0x39},
        {0x400, "DS2482", 0x18},
        {0x800, "PCA9554", 0x38},
        {0x800, "PCA9554", 0x39}},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archetype);
    initWith(c.archetype, c.channels);
    EXPECT_EQ(i2c.createBoardDevices(), ApiSuccess);
    std::vector<Chip> expected{{0x100, "CY22150", 0x69}, {0x200, "24LCxx", 0x50}};
    if (c.archetype != 13) {
      expected.emplace_back(0x400, "PCA9554", 0x3A);
      expected.emplace_back(0x400, "PCA9554", 0x3C);
    }
    expected.emplace_back(0x800, "24LCxx", 0x50);
    for (const auto& chip : c.extra) expected.push_back(chip);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Chip& x, const Chip& y) { return std::get<0>(x) < std::get<0>(y); });
    EXPECT_EQ(layout(), expected);
  }
}

TEST_F(I2CSimTest, Di64SelectionReachesExpanderAndSensor) {
  initWith(11);
  i2c.createBoardDevices();
  auto chips = i2c.getDevices(0x4000000);
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0]->address(), 0x3A);
  EXPECT_EQ(chips[1]->address(), 0x3C);
  EXPECT_EQ(chips[2]->address(), 0x49);
}

TEST_F(I2CSimTest, PerChannelBusesAndTheRefusedBoard) {
  initWith(1, 8);
  EXPECT_EQ(i2c.createBoardDevices(), ApiSuccess);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(countOf(1u << i, "TCA6424"), 1u) << i;

  // Nine channels do not fit the eight buses: the board is refused alone,
  // with a code, and keeps only its common chips.
  for (std::int32_t archetype : {1, 7}) {
    SCOPED_TRACE(archetype);
    initWith(archetype, 9);
    EXPECT_EQ(i2c.createBoardDevices(), ApiInvalidChannelNo);
    EXPECT_EQ(layout().size(), 5u);
  }
}

TEST_F(I2CSimTest, EveryLowVoltageChannelBusCarriesItsTwoPotentiometers) {
  initWith(1, 8);
  ASSERT_EQ(i2c.createBoardDevices(), ApiSuccess);
  for (std::int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The channel's selection word reaches its expander, then the offset
    // (0x2C) and gain (0x2D) potentiometers.
    const std::uint32_t word = KorvaI2CSim::channelMask(i);
    std::vector<std::pair<std::string, int>> chips;
    for (const auto& chip : i2c.getDevices(word)) {
      pugi::xml_document doc;
      chip->describe(doc);
      chips.emplace_back(doc.child("Device").attribute("PartNumber").value(), chip->address());
    }
    EXPECT_EQ(chips, (std::vector<std::pair<std::string, int>>{{"TCA6424", 0x22}, {"AD5245", 0x2C}, {"AD5245", 0x2D}}));
    EXPECT_EQ(i2c.busKey(word), 1u << i);

    // The gain potentiometer takes a wiper over the bus and returns it;
    // the offset potentiometer keeps mid-scale.
    const auto wiper = static_cast<std::uint8_t>(0x10 + i);
    i2c.i2cClockSelect(word, 1);
    EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x5A), ApiSuccess);
    EXPECT_EQ(i2c.i2cWriteByte(false, false, 0x00), ApiSuccess);
    EXPECT_EQ(i2c.i2cWriteByte(false, true, wiper), ApiSuccess);
    std::uint8_t gain = 0, offset = 0;
    EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x5B), ApiSuccess);
    EXPECT_EQ(i2c.i2cReadByte(false, true, gain), ApiSuccess);
    EXPECT_EQ(i2c.i2cWriteByte(true, false, 0x59), ApiSuccess);
    EXPECT_EQ(i2c.i2cReadByte(false, true, offset), ApiSuccess);
    EXPECT_EQ(gain, wiper);
    EXPECT_EQ(offset, 128);
  }
}

// The family codes of the ROMs a bridge lists for the entry's channel.
std::vector<int> romFamiliesOn(const sim::OneWireMasterEntry& entry) {
  pugi::xml_document doc;
  const pugi::xml_node bridge = std::dynamic_pointer_cast<IfI2CDevice>(entry.master)->describe(doc);
  std::vector<int> families;
  const pugi::xml_node channel =
      bridge.find_child_by_attribute("OneWireChannel", "Index", std::to_string(entry.channel).c_str());
  for (pugi::xml_node device : channel.children("OneWireDevice"))
    families.push_back(std::stoi(std::string(device.attribute("ROM").value()).substr(0, 2), nullptr, 16));
  return families;
}

// The 4130 LV's one bridge reaches AI channel i's line through the select
// bits of the two expanders; every TEDS id is a line of its switch.
TEST_F(I2CSimTest, TheLowVoltageBoardRoutesItsBridgeToTheSelectedChannel) {
  initWith(1, 8);
  ASSERT_EQ(i2c.createBoardDevices(), ApiSuccess);
  const auto lineSwitch = std::dynamic_pointer_cast<korva_api_sim::onewire::LineSwitch>(i2c.getOneWireMaster(0).master);
  ASSERT_TRUE(lineSwitch);
  for (std::uint32_t id = 0; id < 8; ++id) {
    EXPECT_EQ(i2c.getOneWireMaster(id).master, lineSwitch) << id;
    EXPECT_EQ(i2c.getOneWireMaster(id).channel, static_cast<std::int32_t>(id));
  }
  EXPECT_FALSE(i2c.getOneWireMaster(8).master);
  // A slave on line 6 answers the bridge's reset only while the select
  // bits (0x39 bit 6, 0x3B bits 6 and 7) say 6.
  lineSwitch->setDevice(6, sim::makeOneWireDeviceWithoutData("DS2431"));
  const auto setOutputs = [&](std::uint8_t first, std::uint8_t second) {
    i2c.i2cClockSelect(0x8000000, 1);
    for (auto [address8, value] : {std::pair<std::uint8_t, std::uint8_t>{0x72, first}, {0x76, second}}) {
      i2c.i2cWriteByte(true, false, address8);
      i2c.i2cWriteByte(false, false, 0x01);  // the output register
      i2c.i2cWriteByte(false, true, value);
    }
  };
  const auto statusAfterReset = [&] {
    i2c.i2cWriteByte(true, false, 0x30);
    i2c.i2cWriteByte(false, true, 0xB4);
    i2c.i2cWriteByte(true, false, 0x31);
    std::uint8_t status = 0;
    EXPECT_EQ(i2c.i2cReadByte(false, true, status), ApiSuccess);
    return status;
  };
  setOutputs(0xBF, 0xC0);  // line 6 = 0b110
  EXPECT_EQ(statusAfterReset(), 0x13);
  setOutputs(0x40, 0x40);  // line 3
  EXPECT_EQ(statusAfterReset(), 0x11);
}

TEST_F(I2CSimTest, TedsBridgesOfMultiBoards) {
  initWith(3, 8, 8);
  i2c.createBoardDevices();
  const auto entry = i2c.getOneWireMaster(5);
  ASSERT_TRUE(entry.master);
  // Id 5 (odd) sits behind the multiplexer on key 8, its channel 2.
  auto mux = std::dynamic_pointer_cast<korva_api_sim::pca9546::Device>(i2c.devicesOnKey(8).at(0));
  ASSERT_TRUE(mux);
  bool found = false;
  for (const auto& chip : mux->devicesOn(2)) found |= std::dynamic_pointer_cast<IfOWMaster>(chip) == entry.master;
  EXPECT_TRUE(found);

  initWith(3, 4, 0);
  i2c.createBoardDevices();
  EXPECT_FALSE(i2c.getOneWireMaster(5).master);
  EXPECT_TRUE(i2c.getOneWireMaster(3).master);
}

TEST_F(I2CSimTest, LvAccBoardHasEightTedsIdsOnTwoMultiplexers) {
  initWith(21);
  i2c.createBoardDevices();
  auto muxes = i2c.devicesOnKey(4);
  ASSERT_EQ(muxes.size(), 2u);
  auto first = std::dynamic_pointer_cast<korva_api_sim::pca9546::Device>(muxes[0]);
  auto second = std::dynamic_pointer_cast<korva_api_sim::pca9546::Device>(muxes[1]);
  EXPECT_EQ(second->address(), 0x71);
  for (std::uint32_t id = 0; id < 8; ++id) {
    auto master = i2c.getOneWireMaster(id).master;
    ASSERT_TRUE(master) << id;
    auto& mux = id < 4 ? first : second;
    const auto behind = mux->devicesOn(id % 4);
    EXPECT_EQ(std::dynamic_pointer_cast<IfOWMaster>(behind.back()), master) << id;
  }
  EXPECT_EQ(second->devicesOn(1).size(), 3u);  // expander, DAC, bridge
  EXPECT_EQ(second->devicesOn(2).size(), 1u);  // bridge only
}

TEST_F(I2CSimTest, SubModuleMemoriesAndAdapters) {
  system.host.modules = {{"AI2", "KORVA-POWER-SUB-CUR-20A-1"}};
  initWith(4);
  i2c.createBoardDevices();
  for (std::uint32_t id = 0; id < 8; ++id) EXPECT_TRUE(i2c.getOneWireMaster(id).master) << id;
  const auto entry = i2c.getOneWireMaster(2);
  EXPECT_EQ(entry.channel, 2);
  EXPECT_EQ(romFamiliesOn(entry), std::vector<int>{0x2D});  // a DS2431
  EXPECT_TRUE(romFamiliesOn(i2c.getOneWireMaster(1)).empty());

  system.host.modules = {{"AI0", "kad-123"}, {"AI1", "XKAD"}};
  initWith(19, 2);
  i2c.createBoardDevices();
  ASSERT_EQ(system.adapterCalls.size(), 1u);
  EXPECT_EQ(system.adapterCalls[0], (std::pair<std::int32_t, std::string>{0, "kad-123"}));
}

}  // namespace
