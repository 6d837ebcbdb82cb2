/*
 * Passes 1-Wire traffic on to the slaves of one line, which a callback picks anew for each
 * operation, with the mutex held from the choice of the line until its slaves have answered.
 */
#include "sim_chips/OneWireLineSwitch.h"

namespace korva_api_sim::onewire {

LineSwitch::LineSwitch(std::size_t lineCount, std::function<std::size_t()> selectedLine)
    : LockedChainMaster("1-Wire line switch", lineCount), selectedLine_(std::move(selectedLine)) {}

const std::vector<std::shared_ptr<IfOWDevice>>& LineSwitch::selectedChain() const {
  // Without a callback the index is count(), one past the last line, which chain() answers with
  // its empty chain. A reset then finds no presence, and reads and writes succeed without effect.
  return chains_.chain(selectedLine_ ? selectedLine_() : chains_.count());
}

bool LineSwitch::resetPulse() {
  std::lock_guard lock(mutex_);
  return resetPulseOn(selectedChain());
}

std::uint32_t LineSwitch::writeByte(std::uint8_t byte) {
  std::lock_guard lock(mutex_);
  return writeByteOn(selectedChain(), byte);
}

std::uint32_t LineSwitch::readByte(std::uint8_t* byte) {
  std::lock_guard lock(mutex_);
  return readByteOn(selectedChain(), byte);
}

std::uint32_t LineSwitch::readBit(std::uint8_t* bit) {
  std::lock_guard lock(mutex_);
  return readBitOn(selectedChain(), bit);
}

std::uint32_t LineSwitch::writeBit(std::uint8_t bit) {
  std::lock_guard lock(mutex_);
  return writeBitOn(selectedChain(), bit);
}

void LineSwitch::list(pugi::xml_node channel) const {
  std::lock_guard lock(mutex_);
  chains_.list(channel, "Line");
}

}  // namespace korva_api_sim::onewire
