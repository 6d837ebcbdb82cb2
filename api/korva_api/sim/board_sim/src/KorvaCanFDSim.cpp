#include "board_sim/KorvaCanFDSim.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace sim {

namespace {

// The CTU CAN FD core's register reset values; offsets not listed reset to 0.
struct ResetValue {
  std::uint32_t offset;
  std::uint32_t value;
};
constexpr ResetValue kCoreResetTable[] = {
    {0x00, 0xCAFD},  {0x04, 0x10},    {0x08, 0x84},       {0x24, 0x1050A185}, {0x28, 0x10206183},
    {0x2C, 0x18060}, {0x5C, 0xF},     {0x68, 0x1},        {0x70, 0x8888},     {0x78, 0x1},
    {0x7C, 0x1F},    {0x80, 0xA0000}, {0x90, 0xDEADBEEF},
};
constexpr std::uint32_t kCoreResetSpan = 0x98;  // last register of the table's range

constexpr std::uint32_t kCoreClockHz = 120000000;

// The information block: offset → constant.
constexpr ResetValue kInfoTable[] = {
    {0x6400, 0x01040010}, {0x6404, 0x20555443},   {0x6408, 0x204E4143}, {0x640C, 0x00004446},
    {0x6410, 0x00100020}, {0x6414, 0x00100030},   {0x6418, 0x00100040}, {0x641C, 0x00100050},
    {0x6420, 0x00007000}, {0x6424, kCoreClockHz}, {0x6428, 0},          {0x642C, 0x01006300},
    {0x6430, 0x10008000}, {0x6434, kCoreClockHz}, {0x6438, 0},          {0x643C, 0x01006320},
    {0x6440, 0x20009000}, {0x6444, kCoreClockHz}, {0x6448, 0},          {0x644C, 0x01006340},
    {0x6450, 0x3000A000}, {0x6454, kCoreClockHz}, {0x6458, 0},          {0x645C, 0x01006360},
};

// The reset of a channel's transceiver block: each value at the block's
// start plus the offset, in this order.
constexpr ResetValue kChannelResetTable[] = {{0, 0}, {4, 4}, {8, 0}, {12, 0}, {16, 0}, {20, 0}, {24, 0}, {28, 0}};

// SPI access register fields.
constexpr std::uint32_t kSpiStart = 1u << 16;
constexpr std::uint32_t kSpiWrite = 1u << 8;
constexpr std::uint32_t spiAddress(std::uint32_t v) { return (v >> 9) & 0x7F; }

// Bit-timing register views: prescaler in bits 19..26, the segments by view.
class BTRBaseReg {
 public:
  explicit BTRBaseReg(std::uint32_t raw) : raw_(raw) {}
  virtual ~BTRBaseReg() = default;
  virtual std::uint8_t phaseSeg2() const = 0;
  virtual std::uint8_t phaseSeg1() const = 0;
  virtual std::uint8_t propSeg() const = 0;
  std::uint8_t prescaler() const { return bits(19, 8); }
  std::uint32_t raw() const { return raw_; }

 protected:
  std::uint8_t bits(unsigned first, unsigned width) const {
    return static_cast<std::uint8_t>((raw_ >> first) & ((1u << width) - 1));
  }

 private:
  std::uint32_t raw_;
};

class BTRReg final : public BTRBaseReg {
 public:
  using BTRBaseReg::BTRBaseReg;
  std::uint8_t phaseSeg2() const override { return bits(13, 6); }
  std::uint8_t phaseSeg1() const override { return bits(7, 6); }
  std::uint8_t propSeg() const override { return bits(0, 7); }
};

class BTRFDReg final : public BTRBaseReg {
 public:
  using BTRBaseReg::BTRBaseReg;
  std::uint8_t phaseSeg2() const override { return bits(13, 5); }
  std::uint8_t phaseSeg1() const override { return bits(7, 5); }
  std::uint8_t propSeg() const override { return bits(0, 6); }
};

void appendBitTiming(pugi::xml_node parent, const char* name, const BTRBaseReg& reg) {
  pugi::xml_node e = parent.append_child(name);
  e.append_attribute("ipcore_register_btr_val") = reg.raw();
  e.append_attribute("brp") = reg.prescaler();
  e.append_attribute("prop_seg") = reg.propSeg();
  e.append_attribute("phase_seg1") = reg.phaseSeg1();
  e.append_attribute("phase_seg2") = reg.phaseSeg2();
}

// "name=value" of a behaviour setting.
bool splitSetting(std::string_view setting, std::string_view& name, std::string_view& value) {
  const auto eq = setting.find('=');
  if (eq == std::string_view::npos) return false;
  name = setting.substr(0, eq);
  value = setting.substr(eq + 1);
  return true;
}

}  // namespace

KorvaCanFDSim::XcvrRawAccess::XcvrRawAccess() : image_(kImageSize, 0) {
  constexpr std::string_view kName = "TCAN1469";
  for (std::size_t i = 0; i < kName.size(); ++i) image_[i] = static_cast<std::uint8_t>(kName[i]);
}

void KorvaCanFDSim::XcvrRawAccess::onSpiWrite(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset,
                                              std::uint32_t value) {
  if (!(value & kSpiStart)) return;
  const std::uint32_t address = spiAddress(value);
  if ((value & kSpiWrite) && address < kImageSize) image_[address] = static_cast<std::uint8_t>(value & 0xFF);
  bar.writeRegister(1, offset, value & ~kSpiStart, false);
}

std::uint32_t KorvaCanFDSim::XcvrRawAccess::spiRead(std::uint32_t stored) const {
  const std::uint32_t address = spiAddress(stored);
  if (address >= kImageSize) return stored;
  return (stored & ~0xFFu) | image_[address];
}

KorvaCanFDSim::~KorvaCanFDSim() { detachBoard(); }

void KorvaCanFDSim::setSimBehaviour(int, const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) {
    std::string_view name, value;
    if (!splitSetting(setting, name, value)) continue;
    if (name == "spi_timeout") {
      std::int32_t count = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec == std::errc{} && end == value.data() + value.size()) spiHoldCount_ = count;
    } else if (name == "spi_disconnect") {
      spiDisconnected_ = value == "true" || value == "1";
    }
  }
}

void KorvaCanFDSim::setReadCallback(std::uint32_t offset, ReadCallback callback) {
  if (registers_->setReadCallback(1, offset, std::move(callback))) readRegistrations_.insert({1, offset});
}

template <class Owner>
void KorvaCanFDSim::addWriteCallback(std::uint32_t offset, Owner* owner,
                                     void (Owner::*op)(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t)) {
  if (registers_->addWriteCallback(1, offset, owner, op)) writeRegistrations_.push_back({1, offset, owner});
}

void KorvaCanFDSim::attachBoard(SimBoardContext& board) {
  detachBoard();
  boardSim_ = &board;
  registers_ = &board.bar;
  for (auto& xcvr : transceivers_) xcvr.attach(registers_);

  auto stored = [](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { return value; };
  auto status = [this](std::uint32_t clearBits) {
    return [this, clearBits](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
      return statusRead(value, clearBits);
    };
  };
  auto constant = [](std::uint32_t value) {
    return [value](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { return value; };
  };

  for (std::uint32_t ch = 0; ch < kChannels; ++ch) {
    const std::uint32_t core = coreBase(ch), xcvr = xcvrBase(ch);
    addWriteCallback(core + 0x04, this, &KorvaCanFDSim::onCoreReset);
    setReadCallback(core + 0x04, stored);
    addWriteCallback(xcvr + 0x04, this, &KorvaCanFDSim::onPlainStore);
    setReadCallback(xcvr + 0x04, status((1u << 16) | (1u << 17)));
    addWriteCallback(xcvr + 0x08, this, &KorvaCanFDSim::onXcvrReset);
    setReadCallback(xcvr + 0x08, status(0x3));
    addWriteCallback(xcvr + 0x0C, this, &KorvaCanFDSim::onXcvrStatusSet);
    setReadCallback(xcvr + 0x0C, status(0x7));
    XcvrRawAccess* access = &transceivers_[ch];
    addWriteCallback(xcvr + 0x10, access, &XcvrRawAccess::onSpiWrite);
    setReadCallback(xcvr + 0x10, [access](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
      return access->spiRead(value);
    });
  }
  for (const ResetValue& entry : kInfoTable) setReadCallback(entry.offset, constant(entry.value));
  setReadCallback(0x40C0, stored);

  registers_->clearReadCallback(1, kTimeSeconds);
  registers_->clearReadCallback(1, kTimeNanoseconds);
  registers_->setReadCallback(1, kTimeSeconds, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    return timeStampSeconds();
  });
  registers_->setReadCallback(1, kTimeNanoseconds, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    return latchedNanoseconds_;
  });
  readRegistrations_.insert({1, kTimeSeconds});
  readRegistrations_.insert({1, kTimeNanoseconds});
}

void KorvaCanFDSim::detachBoard() {
  if (!registers_) return;
  for (const WriteRegistration& r : writeRegistrations_) registers_->removeWriteCallbacks(r.bar, r.offset, r.owner);
  for (const auto& [bar, offset] : readRegistrations_) registers_->clearReadCallback(bar, offset);
  writeRegistrations_.clear();
  readRegistrations_.clear();
  registers_ = nullptr;
  boardSim_ = nullptr;
  for (auto& xcvr : transceivers_) xcvr.attach(nullptr);
}

void KorvaCanFDSim::onCoreReset(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  if (!(value & 1u)) return;
  const std::uint32_t ch = ((offset & 0xF000) - kCoreBase) / kCoreStride;
  if (ch >= kChannels) return;
  ipCoreHasBeenReset_[ch] = true;
  const std::uint32_t base = coreBase(ch);
  for (std::uint32_t reg = 0; reg <= kCoreResetSpan; reg += 4) bar.writeRegister(1, base + reg, 0, false);
  for (const ResetValue& entry : kCoreResetTable) bar.writeRegister(1, base + entry.offset, entry.value, false);
}

void KorvaCanFDSim::onXcvrReset(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  if (!(value & 1u)) return;
  const std::uint32_t ch = (offset - kXcvrBase) / kXcvrStride;
  if (ch >= kChannels) return;
  const std::uint32_t base = xcvrBase(ch);
  for (const ResetValue& entry : kChannelResetTable) bar.writeRegister(1, base + entry.offset, entry.value, false);
  tcanHasBeenReset_[ch] = true;
  std::uint32_t resetReg = 0;
  bar.readRegister(1, base + 0x08, resetReg, true);
  bar.writeRegister(1, base + 0x08, resetReg | 1u, false);
}

void KorvaCanFDSim::onXcvrStatusSet(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  if (!(value & 1u)) return;
  const std::uint32_t statusOffset = offset - 0x0C + 0x04;
  std::uint32_t status = 0;
  bar.readRegister(1, statusOffset, status, true);
  bar.writeRegister(1, statusOffset, status | (1u << 17), false);
}

std::uint32_t KorvaCanFDSim::statusRead(std::uint32_t stored, std::uint32_t clearBits) {
  if (spiDisconnected_) return stored;
  if (spiHoldCount_ > 0) {
    --spiHoldCount_;
    return stored;
  }
  return stored & ~clearBits;
}

std::uint32_t KorvaCanFDSim::timeStampSeconds() {
  // Before the acquisition starts there is no time base: the board's clock
  // reads 0.
  std::uint64_t ns = 0;
  if (boardSim_ && boardSim_->system) {
    if (const auto base = boardSim_->system->acquisition().timeBase(boardSim_->boardIndex)) {
      ns = base->tickFrequency == 0 ? 0 : samplesSinceStart(*base, 1000000000u);
    }
  }
  latchedNanoseconds_ = static_cast<std::uint32_t>(ns % 1000000000u);
  return static_cast<std::uint32_t>(ns / 1000000000u);
}

pugi::xml_node KorvaCanFDSim::describe(pugi::xml_node parent, std::uint32_t channelMask) {
  for (std::uint32_t i = 0; i < 32; ++i) {
    if (!(channelMask & (1u << i))) continue;
    pugi::xml_node element = parent.append_child("CANSim");
    element.append_attribute("Channel") = i;
    element.append_attribute("SimType") = "KORVA-CAN-FD-Sim";
    if (i >= kChannels) throw std::out_of_range("CAN FD channel out of range");
    element.append_child("IPCoreHasBeenReset").text() = ipCoreHasBeenReset_[i] ? "true" : "false";
    element.append_child("TCANHasBeenReset").text() = tcanHasBeenReset_[i] ? "true" : "false";
    std::uint32_t btr = 0, btrFd = 0;
    if (registers_) {
      registers_->readRegister(1, coreBase(i) + 0x24, btr);
      registers_->readRegister(1, coreBase(i) + 0x28, btrFd);
    }
    appendBitTiming(element, "BitTiming", BTRReg(btr));
    appendBitTiming(element, "DataSegmentBitTiming", BTRFDReg(btrFd));
  }
  return parent;
}

}  // namespace sim
