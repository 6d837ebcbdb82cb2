// The chips, bridges and 1-Wire memories on the buses of each board
// archetype.
#include <strings.h>

#include <stdexcept>

#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "board_sim/KorvaI2CSim.h"
#include "sim_chips/SimChips.h"

namespace sim {

using namespace korva_api_sim;

namespace {
// Board archetypes as the board object reports them.
enum Archetype : std::int32_t {
  k4130Lv = 1,
  k4312Dlv = 2,
  k43xxMulti = 3,
  k43xxPower = 4,
  k5212Dacc = 5,
  k5212Dstg = 6,
  k5212Multi = 7,
  k5212V = 8,
  kCan = 9,
  kCounter = 10,
  kDi64 = 11,
  kTiming = 12,
  kCtrl = 13,
  kCtrlV2 = 14,
  kCtrlV2A = 15,
  k67xxAo = 16,
  k43xxSub = 17,
  kQuelta = 18,
  k43xxAcc = 19,
  k52xxLvAcc = 21,
  k74xxPower = 22,
};
constexpr std::uint8_t kMux8 = 0xE0;  // write address of the multiplexer at 0x70
const std::vector<std::uint32_t> kAllMuxChannels{0, 1, 2, 3};
constexpr std::uint8_t kBaseBoardExpander = 0x3C;  // PCA9554 at hardware address 4
// The common PCA9554 at write address 0x74: hardware address 2, which the
// identification LED and the TEDS routing of the 5212 boards address.
constexpr std::uint8_t kCommonExpander = 0x3A;
constexpr std::uint32_t kBaseBoardKey = 0x400;
constexpr std::uint32_t kConnectorPanelKey = 0x800;
// The PCA9535 of AI channel n at 0x20 + n; the 5212 dACC front end of each
// channel group (the PCA9554 at hardware address 0 and the limit monitors
// of channels 0, 1 and 2, 3 of the group) on the buses of channels 0 and 4.
constexpr std::uint8_t kChannelPca9535 = 0x20;
constexpr std::uint8_t kReferenceExpander = 0x39;
constexpr std::uint32_t kChannelGroupKeys[] = {0x1, 0x10};
// The lines a switched TEDS bridge reaches; this index connects none.
constexpr std::size_t kTedsLines = 8;
// A 5212 dACC front end in its TEDS position (bit 13, the half the channel
// measured on, as it was), and the common expander's bit that keeps every
// TEDS line off the bridge while it is high.
constexpr std::uint32_t kDaccTedsMask = 0x13FF;
constexpr std::uint32_t kDaccTedsPosition = 0x1092;
constexpr std::uint8_t kDaccTedsLineOff = 0x40;
}  // namespace

std::shared_ptr<IfI2CDevice> KorvaI2CSim::makeChip(ChipKind kind) {
  switch (kind) {
    case ChipKind::AD5627R:
      return std::make_shared<ad5627r::Device>(false);
    case ChipKind::LM73:
      return std::make_shared<lm73::Device>(0);
    case ChipKind::TMP112:
      return std::make_shared<tmp112::Device>(0);
    case ChipKind::PCA9554:
      return std::make_shared<pca9554::Device>(0);
    case ChipKind::TCA6424:
      return std::make_shared<tca6424::Device>(0x22);
    case ChipKind::TCA6408:
      return std::make_shared<tca6408::Device>(0x20);
    case ChipKind::TPL0401:
      return std::make_shared<tpl0401x::Device>(tpl0401x::Device::A);
    case ChipKind::MCP4725:
      return std::make_shared<mcp4725::Device>(false, false);
    case ChipKind::AD5667:
      return std::make_shared<ad5667::Device>(true);
    case ChipKind::AK4452:
      return std::make_shared<ak4452::Device>(0x10);
    case ChipKind::DAC7678:
      return std::make_shared<dac7678::Device>(0x48);
    case ChipKind::AD5245:
      return std::make_shared<ad5245::Device>(0x2C);
    case ChipKind::PCA9535:
      return std::make_shared<pca9535::Device>(kChannelPca9535);
    case ChipKind::LimitMonitor:
      return std::make_shared<limit_monitor::Device>(0x21);
  }
  return nullptr;
}

std::shared_ptr<IfI2CDevice> KorvaI2CSim::addChip(ChipKind kind, std::uint8_t address7, std::uint32_t key) {
  auto chip = makeChip(kind);
  chip->setAddress(address7);
  addDevice(key, chip);
  return chip;
}

std::shared_ptr<KorvaI2CSim::Mux> KorvaI2CSim::addMux(std::uint8_t address8, std::uint32_t key) {
  auto mux = std::make_shared<Mux>(static_cast<std::uint8_t>(address8 >> 1));
  addDevice(key, mux);
  return mux;
}

void KorvaI2CSim::attachBehindMux(Mux& mux, std::uint8_t muxAddress8, ChipKind kind, std::uint8_t chipAddress8,
                                  std::vector<std::uint32_t> channels) {
  if (channels.empty()) channels = kAllMuxChannels;
  for (std::uint32_t c : channels) {
    auto chip = makeChip(kind);
    chip->setAddress(static_cast<std::uint8_t>(chipAddress8 >> 1));
    mux.addDevice(c, chip);  // a channel beyond 3 takes no chip
  }
  mux.setAddress(static_cast<std::uint8_t>(muxAddress8 >> 1));
}

std::shared_ptr<IfI2CDevice> KorvaI2CSim::addTedsBridge(
    const std::vector<std::uint32_t>& ids, std::uint8_t address7, std::uint32_t key, std::uint32_t channels,
    const std::vector<std::vector<std::shared_ptr<IfOWDevice>>>& lists) {
  auto bridge = std::make_shared<ds2482::Device>(address7, channels);
  bridge->setAddress(address7);
  for (std::uint32_t i = 0; i < channels; ++i) {
    if (i < lists.size() && !lists[i].empty()) {
      bridge->setDevice(i, lists[i].front());
      for (std::size_t d = 1; d < lists[i].size(); ++d) bridge->addDevice(i, lists[i][d]);
    }
    if (i < ids.size()) oneWireMasters_[ids[i]] = OneWireMasterEntry{bridge, static_cast<std::int32_t>(i)};
  }
  addDevice(key, bridge);
  return bridge;
}

void KorvaI2CSim::addRoutedTedsBridge(const std::shared_ptr<IfI2CDevice>& selectLow,
                                      const std::shared_ptr<IfI2CDevice>& selectHigh) {
  // The expanders as the switch reads them; one that is gone connects no
  // line.
  const std::weak_ptr<tca64xx::Device> low = std::dynamic_pointer_cast<tca64xx::Device>(selectLow);
  const std::weak_ptr<tca64xx::Device> high = std::dynamic_pointer_cast<tca64xx::Device>(selectHigh);
  addSwitchedTedsBridge(0x800, [low, high]() -> std::size_t {
    const auto a = low.lock(), b = high.lock();
    if (!a || !b) return kTedsLines;
    const std::uint8_t lowBits = a->registerValue(tca64xx::Output), highBits = b->registerValue(tca64xx::Output);
    return std::size_t{(lowBits >> 6) & 1u} | std::size_t{(highBits >> 6) & 1u} << 1 |
           std::size_t{(highBits >> 7) & 1u} << 2;
  });
}

void KorvaI2CSim::addSwitchedTedsBridge(std::uint32_t key, std::function<std::size_t()> line) {
  auto lineSwitch = std::make_shared<onewire::LineSwitch>(kTedsLines, std::move(line));
  auto bridge = std::make_shared<ds2482::Device>(0x18, 1);
  bridge->setAddress(0x18);
  bridge->setDevice(0, lineSwitch);
  for (std::uint32_t i = 0; i < kTedsLines; ++i)
    oneWireMasters_[i] = OneWireMasterEntry{lineSwitch, static_cast<std::int32_t>(i)};
  addDevice(key, bridge);
}

std::uint32_t KorvaI2CSim::channelBusKey(std::int32_t index) { return (channelMask(index) >> 16) & 0xFFF; }

void KorvaI2CSim::addTCA6424PerChannel(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) addChip(ChipKind::TCA6424, 0x22, channelBusKey(i));
}

void KorvaI2CSim::addAD5245PairPerChannel(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    addChip(ChipKind::AD5245, 0x2C, channelBusKey(i));
    addChip(ChipKind::AD5245, 0x2D, channelBusKey(i));
  }
}

void KorvaI2CSim::createCommonDevices() {
  auto pll = std::make_shared<cy22150::Device>(0x69);
  pll->setAddress(0x69);
  pll->setReferenceFrequency(12800000);
  addDevice(0x100, pll);
  for (std::uint32_t key : {0x200u, 0x800u}) {
    auto eeprom = std::make_shared<I2CDevice_24LCXX>();
    eeprom->setAddress(0x50);
    eeprom->setMemorySize(0x8000);
    addDevice(key, eeprom);
  }
  addChip(ChipKind::PCA9554, kCommonExpander, kBaseBoardKey);
  // The expander the bring-up sets up: hardware address 4.
  addChip(ChipKind::PCA9554, kBaseBoardExpander, 0x400);
}

void KorvaI2CSim::add5212BaseBoard(std::int32_t count, bool dacc) {
  std::vector<std::weak_ptr<tca64xx::Device>> frontEnds;
  for (std::int32_t i = 0; i < count && i < 8; ++i)
    frontEnds.push_back(std::dynamic_pointer_cast<tca64xx::Device>(
        addChip(ChipKind::PCA9535, static_cast<std::uint8_t>(kChannelPca9535 + i), kBaseBoardKey)));
  // The reference level and mode; the TEDS routing is the common expander.
  addChip(ChipKind::PCA9554, kReferenceExpander, kBaseBoardKey);
  std::weak_ptr<tca64xx::Device> common;
  const auto [first, last] = devices_.equal_range(kBaseBoardKey);
  for (auto it = first; it != last; ++it)
    if (it->second->address() == kCommonExpander) common = std::dynamic_pointer_cast<tca64xx::Device>(it->second);
  if (!dacc) {
    addSwitchedTedsBridge(kBaseBoardKey, [common]() -> std::size_t {
      const auto expander = common.lock();
      return expander ? static_cast<std::size_t>(expander->registerValue(tca64xx::Output) >> 5u) : kTedsLines;
    });
    return;
  }
  addSwitchedTedsBridge(kBaseBoardKey, [common, frontEnds]() -> std::size_t {
    const auto expander = common.lock();
    if (!expander || (expander->registerValue(tca64xx::Output) & kDaccTedsLineOff)) return kTedsLines;
    for (std::size_t n = 0; n < frontEnds.size(); ++n) {
      const auto chip = frontEnds[n].lock();
      if (!chip) continue;
      const std::uint32_t word = static_cast<std::uint32_t>(chip->registerValue(tca64xx::Output, 0)) |
                                 static_cast<std::uint32_t>(chip->registerValue(tca64xx::Output, 1)) << 8;
      if ((word & kDaccTedsMask) == kDaccTedsPosition) return n;
    }
    return kTedsLines;
  });
}

void KorvaI2CSim::removeFirstAt(std::uint32_t key, std::uint8_t address7) {
  const auto [first, last] = devices_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second->address() == address7) {
      devices_.erase(it);
      return;
    }
  }
}

// Set A behind a multiplexer: two expanders, a wide expander, two DACs and
// a potentiometer on every channel.
void KorvaI2CSim::addSetA(Mux& mux, std::uint8_t muxAddress8) {
  attachBehindMux(mux, muxAddress8, ChipKind::TCA6408, 0x40);
  attachBehindMux(mux, muxAddress8, ChipKind::TCA6408, 0x42);
  attachBehindMux(mux, muxAddress8, ChipKind::TCA6424, 0x44);
  attachBehindMux(mux, muxAddress8, ChipKind::AD5667, 0x1E);
  attachBehindMux(mux, muxAddress8, ChipKind::MCP4725, 0xC0);
  attachBehindMux(mux, muxAddress8, ChipKind::TPL0401, 0x5C);
}

void KorvaI2CSim::addSetB(Mux& mux, std::uint32_t busWord, bool eightChannels) {
  addSetA(mux, kMux8);
  for (std::uint32_t k = 0; k < 4; ++k) {
    auto bridge = std::make_shared<ds2482::Device>(0x18, 1);
    bridge->setAddress(0x30 >> 1);
    const std::int32_t id = tedsChannelOf(eightChannels, kMux8, busWord, k);
    if (id >= 0) oneWireMasters_[static_cast<std::uint32_t>(id)] = OneWireMasterEntry{bridge, 0};
    mux.addDevice(k, bridge);
  }
  mux.setAddress(kMux8 >> 1);
}

void KorvaI2CSim::addSetC(Mux& mux, std::uint8_t muxAddress8, std::vector<std::uint32_t> channels,
                          std::uint32_t idBase) {
  attachBehindMux(mux, muxAddress8, ChipKind::TCA6424, 0x44, channels);
  attachBehindMux(mux, muxAddress8, ChipKind::MCP4725, 0xC0, channels);
  for (std::uint32_t k = 0; k < 4; ++k) {
    auto bridge = std::make_shared<ds2482::Device>(0x18, 1);
    bridge->setAddress(0x30 >> 1);
    oneWireMasters_[idBase + k] = OneWireMasterEntry{bridge, 0};
    mux.addDevice(k, bridge);
  }
  mux.setAddress(static_cast<std::uint8_t>(muxAddress8 >> 1));
}

void KorvaI2CSim::addSetD(Mux& mux, std::uint8_t muxAddress8) {
  attachBehindMux(mux, muxAddress8, ChipKind::TCA6408, 0x40);
  for (std::uint32_t k = 0; k < 4; ++k) mux.addDevice(k, makeChip(ChipKind::AK4452));
  mux.setAddress(static_cast<std::uint8_t>(muxAddress8 >> 1));
}

void KorvaI2CSim::addSubModuleBridge(std::uint32_t channels) {
  const auto modules = board_->host ? board_->host->channelModules() : std::map<std::string, std::string>{};
  std::vector<std::vector<std::shared_ptr<IfOWDevice>>> lists(channels);
  for (std::uint32_t k = 0; k < channels; ++k) {
    const auto it = modules.find("AI" + std::to_string(k));
    if (it != modules.end()) lists[k] = createSubModuleMemories(it->second, k);
  }
  addTedsBridge({0, 1, 2, 3, 4, 5, 6, 7}, 0x18, 1, 8, lists);
}

void KorvaI2CSim::addAdapterTeds(std::int32_t first, std::int32_t end) {
  const auto modules = board_->host ? board_->host->channelModules() : std::map<std::string, std::string>{};
  for (std::int32_t j = first; j < end; ++j) {
    const auto it = modules.find("AI" + std::to_string(j));
    if (it == modules.end() || it->second.size() < 3 || strncasecmp(it->second.c_str(), "KAD", 3) != 0) continue;
    if (!board_->system) throw std::runtime_error("Singleton not instantiated");
    board_->system->attachAdapterTeds(board_->boardIndex, j, it->second);
  }
}

std::int32_t KorvaI2CSim::tedsChannelOf(bool eightChannels, std::uint32_t muxAddress8, std::uint32_t busWord,
                                        std::uint32_t muxChannel) {
  const std::int32_t count = eightChannels ? 8 : 4;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t word = 0x40000, channel = static_cast<std::uint32_t>(i);
    if (eightChannels) {
      word = (i % 2 == 0) ? 0x40000 : 0x80000;
      channel = static_cast<std::uint32_t>(i / 2);
    }
    if (muxAddress8 == kMux8 && busWord == word && muxChannel == channel) return i;
  }
  return -1;
}

std::int32_t KorvaI2CSim::createBoardDevices() {
  if (!board_) return ApiFailed;
  const std::int32_t count = board_->host ? board_->host->aiChannelCount() : 0;
  const std::int32_t archetype = board_->archetype();
  const bool eightChannels = board_->host && board_->host->versionWord(0) == 8;

  // Archetypes that give every AI channel a bus of its own have eight
  // buses: a board that claims more channels is refused as a whole.
  if ((archetype == k4130Lv || archetype == k5212Multi) && count > 8) {
    KORVA_LOG(LogOnError, "I2C setup error: board {} has {} AI channels, the buses carry 8", board_->boardIndex, count);
    return ApiInvalidChannelNo;
  }
  if (archetype == kCtrl || archetype == kCtrlV2 || archetype == kCtrlV2A || archetype == kQuelta) {
    removeFirstAt(kBaseBoardKey, kCommonExpander);
    removeFirstAt(kBaseBoardKey, kBaseBoardExpander);
  }

  switch (archetype) {
    case k4130Lv: {
      addTCA6424PerChannel(count);
      addAD5245PairPerChannel(count);
      const auto selectLow = addChip(ChipKind::PCA9554, 0x39, 0x800);
      addChip(ChipKind::LM73, 0x49, 0x400);
      // The L1B variant's second expander and DAC on the second base-board
      // bus; the plain 4130 LV leaves them unaddressed. Output bits 6 and 7
      // of the second expander and bit 6 of the first select the AI
      // channel that the TEDS bridge reaches.
      const auto selectHigh = addChip(ChipKind::PCA9554, 0x3B, 0x800);
      addChip(ChipKind::DAC7678, 0x4A, 0x800);
      addRoutedTedsBridge(selectLow, selectHigh);
      break;
    }
    case k4312Dlv:
      addChip(ChipKind::TCA6424, 0x22, 1);
      addChip(ChipKind::LM73, 0x48, 2);
      break;
    case k43xxMulti:
      addChip(ChipKind::LM73, 0x48, 2);
      addChip(ChipKind::TCA6424, 0x23, 0x400);
      addSetB(*addMux(kMux8, 4), 0x40000, eightChannels);
      if (eightChannels) addSetB(*addMux(kMux8, 8), 0x80000, eightChannels);
      addAdapterTeds(0, count);
      break;
    case k43xxPower:
    case k74xxPower: {
      // The 43xx POWER family configures a TMP112 at this place.
      addChip(archetype == k43xxPower ? ChipKind::TMP112 : ChipKind::LM73, 0x48, 2);
      addSubModuleBridge(4);
      auto mux = addMux(kMux8, 4);
      attachBehindMux(*mux, kMux8, ChipKind::TCA6424, 0x44);
      break;
    }
    case k5212Dacc:
      addChip(ChipKind::LM73, 0x49, 0x400);
      addChip(ChipKind::AD5627R, 0x0C, 0x400);
      addChip(ChipKind::AD5627R, 0x0F, 0x400);
      addChip(ChipKind::PCA9554, 0x70, 1);
      addChip(ChipKind::PCA9554, 0x70, 0x10);
      addChip(ChipKind::PCA9554, 0x71, 0x400);
      add5212BaseBoard(count, true);
      for (std::uint32_t key : kChannelGroupKeys) {
        addChip(ChipKind::PCA9554, 0x38, key);
        addChip(ChipKind::LimitMonitor, 0x21, key);
        addChip(ChipKind::LimitMonitor, 0x22, key);
      }
      // The common-mode trim potentiometer that every channel reaches
      // through its expander's bits 12 and 13.
      addChip(ChipKind::AD5245, 0x2D, kBaseBoardKey);
      break;
    case k5212Dstg:
      addChip(ChipKind::LM73, 0x49, 0x400);
      add5212BaseBoard(count, false);
      // One connector-panel expander per two channels.
      for (std::int32_t i = 0; i < count / 2; ++i)
        addChip(ChipKind::PCA9554, static_cast<std::uint8_t>(0x38 + i), kConnectorPanelKey);
      break;
    case kCan:
      addChip(ChipKind::LM73, 0x49, 0x400);
      // The bus termination of the four channels, one output bit each.
      addChip(ChipKind::PCA9554, 0x3B, 0x400);
      break;
    case k5212V:
    case kDi64:
    case kTiming:
      addChip(ChipKind::LM73, 0x49, 0x400);
      break;
    case k5212Multi: {
      addChip(ChipKind::LM73, 0x49, 0x400);
      for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t key = 1u << i;
        addChip(ChipKind::AD5667, 0x0F, key);
        addTedsBridge({static_cast<std::uint32_t>(i)}, 0x18, key, 1, {});
        addAdapterTeds(i, i + 1);
      }
      addTCA6424PerChannel(count);
      for (std::int32_t i = 0; i < count; ++i) addChip(ChipKind::TPL0401, 0x2E, 1u << i);
      // The expander on the bus of AI0 that the standard variant's updater
      // keeps its board-wide switches in.
      addChip(ChipKind::PCA9554, 0x38, 1);
      // The base-board expanders of the channels' two-bit control fields
      // (address indices 0, 1, 3) and the identification LED's (index 2),
      // which the common devices may already hold.
      for (std::uint8_t address7 : {std::uint8_t{0x38}, std::uint8_t{0x39}, std::uint8_t{0x3B}})
        addChip(ChipKind::PCA9554, address7, 0x400);
      const auto [first, last] = devices_.equal_range(0x400u);
      bool ledExpander = false;
      for (auto it = first; it != last; ++it) ledExpander = ledExpander || it->second->address() == 0x3A;
      if (!ledExpander) addChip(ChipKind::PCA9554, 0x3A, 0x400);
      break;
    }
    case kCounter:
      addChip(ChipKind::LM73, 0x49, 0x400);
      for (std::uint32_t key : {1u, 2u, 4u, 8u, 0x10u, 0x20u}) addChip(ChipKind::AD5627R, 0x0C, key);
      // Expander 6 on the base-board bus: bit n switches the high-pass
      // filter of counter n's input A.
      addChip(ChipKind::PCA9554, 0x3E, 0x400);
      break;
    case k67xxAo:
      addChip(ChipKind::LM73, 0x48, 2);
      addSetD(*addMux(kMux8, 4), kMux8);
      // The second multiplexer serves AI4..AI7: populated by the
      // description's AI count, as the library routes the channels.
      if (count == 8) addSetD(*addMux(0xE2, 4), 0xE2);
      break;
    case k43xxSub:
      // The SUB bring-up configures a TMP112 at this place, as the POWER's.
      addChip(ChipKind::TMP112, 0x48, 2);
      addSubModuleBridge(8);
      break;
    case kQuelta:
      for (std::uint8_t muxAddress8 : {std::uint8_t{0xE0}, std::uint8_t{0xE2}}) {
        auto mux = addMux(muxAddress8, 1);
        attachBehindMux(*mux, muxAddress8, ChipKind::TCA6408, 0x40);
        attachBehindMux(*mux, muxAddress8, ChipKind::TPL0401, 0x5C);
      }
      addTedsBridge({0, 1, 2, 3, 4, 5, 6, 7}, 0x18, 1, 8, {});
      addChip(ChipKind::TCA6408, 0x21, 1);
      break;
    case k43xxAcc:
      addChip(ChipKind::LM73, 0x48, 2);
      addChip(ChipKind::TCA6424, 0x23, 0x400);
      addSetA(*addMux(kMux8, 4), kMux8);
      addSetA(*addMux(kMux8, 8), kMux8);
      addAdapterTeds(0, count);
      break;
    case k52xxLvAcc:
      addChip(ChipKind::LM73, 0x48, 2);
      addChip(ChipKind::TCA6424, 0x23, 0x400);
      addSetC(*addMux(kMux8, 4), kMux8, {0, 1, 2, 3}, 0);
      addSetC(*addMux(0xE2, 4), 0xE2, {0, 1}, 4);
      break;
    case kCtrlV2:
    case kCtrlV2A:
      // The second-generation controllers' board temperature sensor.
      addChip(ChipKind::LM73, 0x49, kBaseBoardKey);
      break;
    default:
      break;  // older controllers, CAN FD boards and unknown archetypes: nothing more
  }
  return ApiSuccess;
}

}  // namespace sim
