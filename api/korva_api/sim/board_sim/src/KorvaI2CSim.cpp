#include "board_sim/KorvaI2CSim.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "KorvaConfig.h"
#include "plat/system.h"

namespace sim {

KorvaI2CSim::KorvaI2CSim() : busTimeNs_(plat::monotonicNanoseconds()) {}

void KorvaI2CSim::init(SimBoardContext& board) {
  board_ = &board;
  board.bar.addWriteCallback(1, kControlRegister, this, &KorvaI2CSim::onCtrlRegChanged);
  board.bar.addWriteCallback(1, kWishboneRegister, this, &KorvaI2CSim::onWBRegChanged);
  devices_.clear();
  oneWireMasters_.clear();
  createCommonDevices();
}

void KorvaI2CSim::onCtrlRegChanged(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  KORVA_LOG(LogDeveloperDebug, "- uint32 data = 0x{:08X},", value);
  if (bar == 1 && offset == kControlRegister) i2cClockSelect(value, 1);
}

void KorvaI2CSim::onWBRegChanged(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  KORVA_LOG(LogDeveloperDebug, "- uint32 data = 0x{:08X},", value);
  if (bar == 1 && offset == kWishboneRegister) KORVA_LOG(LogOnError, "Error: Accessed I2C_WB_REG from userspace");
}

std::uint32_t KorvaI2CSim::i2cClockSelect(std::uint32_t chanSel, std::uint32_t /*clock400kHz*/) {
  if (transactionActive_) {
    KORVA_LOG(LogOnError, "Error: Reset of clocksource during a I2C transaction");
    return ApiSuccess;
  }
  clockSource_ = chanSel;
  return ApiSuccess;
}

std::uint32_t KorvaI2CSim::busKey(std::uint32_t selectionWord) const {
  if (board_ && board_->archetype() == 18) return selectionWord;
  return (selectionWord >> 16) & 0xFFF;
}

std::vector<std::shared_ptr<IfI2CDevice>> KorvaI2CSim::devicesOnKey(std::uint32_t key) const {
  std::vector<std::shared_ptr<IfI2CDevice>> chips;
  const auto [first, last] = devices_.equal_range(key);
  for (auto it = first; it != last; ++it) chips.push_back(it->second);
  return chips;
}

std::vector<std::shared_ptr<IfI2CDevice>> KorvaI2CSim::getDevices(std::uint32_t selectionWord) const {
  return devicesOnKey(busKey(selectionWord));
}

void KorvaI2CSim::addDevice(std::uint32_t key, std::shared_ptr<IfI2CDevice> chip) {
  if (!chip || chip->address() == 0) return;
  const std::uint8_t address = chip->address();
  const auto [first, last] = devices_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second->address() == address) {
      devices_.erase(it);
      break;
    }
  }
  // Inserting with an end hint keeps the order of equal keys.
  devices_.insert(devices_.upper_bound(key), {key, std::move(chip)});
}

OneWireMasterEntry KorvaI2CSim::getOneWireMaster(std::uint32_t id) const {
  const auto it = oneWireMasters_.find(id);
  return it == oneWireMasters_.end() ? OneWireMasterEntry{} : it->second;
}

bool KorvaI2CSim::pacesBytes() {
  if (board_ && board_->system)
    if (const std::optional<bool> own = board_->system->i2cAtBusSpeed()) return *own;
  const bool simulated = board_ && board_->system && board_->system->boardsSimulated();
  if (!simulated) return true;
  // The setting is read again only after some setting changed: the count
  // is taken before the value, so a change in between is seen next time.
  const std::uint64_t changes = KorvaConfig::changeCount();
  if (changes != limitSpeedSeenAt_) {
    limitSpeed_ = KorvaConfig::getInstance().isTrue("i2c_sim/limit_speed");
    limitSpeedSeenAt_ = changes;
  }
  return limitSpeed_;
}

// The bus runs ahead of the clock by the byte times not yet waited for: a
// sleep pays them once they exceed the limit, so a paced bus costs the
// processor a wake-up per millisecond of bus time, not a spin through it.
// The access of a bus idle for longer than a byte time starts at once, as
// it did when every byte was waited for; the access itself lasts as long
// on the bus as it took.
template <class Operation>
std::uint32_t KorvaI2CSim::offer(IfI2CDevice& chip, bool paced, Operation&& operation) {
  const std::uint64_t begin = paced ? plat::monotonicNanoseconds() : 0;
  std::uint32_t answer = ApiFailed;
  try {
    answer = operation(chip);
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "Error: simulated I2C chip at 0x{:02x} failed: {}", chip.address(), e.what());
  }
  if (paced) {
    const std::uint64_t end = plat::monotonicNanoseconds();
    busTimeNs_ = std::max(busTimeNs_ + kByteTimeUs * 1000, begin) + (end - begin);
    if (busTimeNs_ - end > kDebtLimitNs) plat::sleepUntilMonotonic(busTimeNs_);
  }
  return answer;
}

// The chips are visited in place: they are added and removed only while
// the board's layout is made, never by a byte on the bus. Unpaced, the bus
// time catches up with the clock at the end of the transfer, without a
// clock reading per byte; the byte times still owed are kept, for that end
// to pay.
template <class Operation>
bool KorvaI2CSim::offerToBus(Operation&& operation) {
  const bool paced = pacesBytes();
  bool anyAnswered = false;
  const auto [first, last] = devices_.equal_range(busKey(clockSource_));
  for (auto it = first; it != last; ++it)
    anyAnswered = offer(*it->second, paced, operation) == ApiSuccess || anyAnswered;
  if (!paced && first != last) catchUpOwed_ = true;
  return anyAnswered;
}

// A transfer ends only when the bus time has passed: whoever waits for it
// sees every byte time it spent, whatever the debt was.
void KorvaI2CSim::payBusTime() {
  const std::uint64_t now = plat::monotonicNanoseconds();
  if (catchUpOwed_) {
    busTimeNs_ = std::max(busTimeNs_, now);
    catchUpOwed_ = false;
  }
  if (busTimeNs_ > now) plat::sleepUntilMonotonic(busTimeNs_);
}

std::uint32_t KorvaI2CSim::i2cWriteByte(bool start, bool stop, std::uint8_t data) {
  if (clockSource_ == kNoClockSource) KORVA_LOG(LogOnError, "Error: No I2C Clock Source set");
  if (start) {
    if (stop) return ApiFailed;
    transactionActive_ = true;
  }
  // Every chip sees the byte; the bus does not use their answers.
  offerToBus([&](IfI2CDevice& c) { return c.writeByte(data, start, stop); });
  if (stop) {
    transactionActive_ = false;
    payBusTime();
  }
  return ApiSuccess;
}

void KorvaI2CSim::i2cStop() {
  transactionActive_ = false;
  payBusTime();
}

std::uint32_t KorvaI2CSim::i2cReadByte(bool start, bool stop, std::uint8_t& out) {
  if (clockSource_ == kNoClockSource) KORVA_LOG(LogOnError, "Error: No I2C Clock Source set");
  if (start) return ApiFailed;
  // Idle chips answer a read with 512 and no data, so the chips say
  // beforehand whether they drive it. The byte is defined whatever
  // happens: a read no chip drives gives 0 and is refused, so the caller
  // never takes an old buffer value for chip data.
  std::uint8_t value = 0;
  const bool driven = offerToBus([&](IfI2CDevice& c) {
    const bool drives = c.drivesNextRead();
    const std::uint32_t rc = c.readByte(&value, false, stop);
    return drives && rc == ApiSuccess ? ApiSuccess : ApiFailed;
  });
  if (stop) {
    transactionActive_ = false;
    payBusTime();
  }
  out = driven ? value : 0;
  return driven ? ApiSuccess : ApiFailed;
}

std::uint32_t KorvaI2CSim::channelMask(std::int32_t index) {
  if (index < 0 || index > 7) throw std::runtime_error("I2C setup error");
  return 0x10000u << index;
}

// One Bus element per bus key, with the bus's chips in the order they were
// added.
pugi::xml_node KorvaI2CSim::describe(pugi::xml_node parent) const {
  pugi::xml_node i2c = parent.append_child("I2C");
  pugi::xml_node bus;
  std::uint32_t busKey = 0;
  for (const auto& [key, chip] : devices_) {
    if (!bus || key != busKey) {
      bus = i2c.append_child("Bus");
      busKey = key;
      char text[16];
      std::snprintf(text, sizeof text, "0x%04x", key);
      bus.append_attribute("Key") = text;
    }
    chip->describe(bus);
  }
  return i2c;
}

}  // namespace sim
