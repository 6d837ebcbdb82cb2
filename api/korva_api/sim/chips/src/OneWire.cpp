/*
 * Keeps one list of simulated 1-Wire slaves per channel and plays bus operations on such a list.
 * The chain store itself takes no lock; the master around it holds its mutex for each store
 * access. The free functions do not lock either, so a caller that passes a stored chain must keep
 * it from changing until they return.
 */
#include "sim_chips/OneWire.h"

#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "xpugi/text.h"

namespace korva_api_sim::onewire {

namespace {
// Gives chain() something to return by reference for an unknown channel; a temporary would dangle.
const std::vector<std::shared_ptr<IfOWDevice>> kNoChain;
}  // namespace

bool Chains::exists(std::uint64_t channel, const char* operation) const {
  if (channel < chains_.size()) return true;
  KORVA_LOG(LogOnError, "Error: {} {}: 1-Wire channel {} beyond its {} channels, ignored", owner_, operation, channel,
            chains_.size());
  return false;
}

void Chains::setDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) {
  if (!exists(channel, "setDevice")) return;
  auto& chain = chains_[channel];
  // The new device replaces the whole chain, and a null one leaves the channel empty.
  chain.clear();
  if (device) chain.push_back(std::move(device));
}

void Chains::addDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) {
  // The channel is tested first, so a bad channel is logged even when the device is null.
  if (!exists(channel, "addDevice") || !device) return;
  chains_[channel].push_back(std::move(device));
}

// Null stands for both an unknown channel and an empty one, and neither is logged.
std::shared_ptr<IfOWDevice> Chains::first(std::uint64_t channel) const {
  if (channel >= chains_.size() || chains_[channel].empty()) return nullptr;
  return chains_[channel].front();
}

const std::vector<std::shared_ptr<IfOWDevice>>& Chains::chain(std::uint64_t channel) const {
  return channel < chains_.size() ? chains_[channel] : kNoChain;
}

void Chains::list(pugi::xml_node parent, const char* elementName) const {
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    pugi::xml_node channel = parent.append_child(elementName);
    xpugi::appendAttribute(channel, "Index", std::to_string(c));
    for (const auto& device : chains_[c]) {
      if (const auto* listed = dynamic_cast<const IfOWListed*>(device.get())) listed->list(channel);
    }
  }
}

void LockedChainMaster::setDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) {
  std::lock_guard lock(mutex_);
  chains_.setDevice(channel, std::move(device));
}

std::shared_ptr<IfOWDevice> LockedChainMaster::device(std::uint64_t channel) {
  std::lock_guard lock(mutex_);
  return chains_.first(channel);
}

void LockedChainMaster::addDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) {
  std::lock_guard lock(mutex_);
  chains_.addDevice(channel, std::move(device));
}

bool resetPulseOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain) {
  bool presence = false;
  // The call stands left of ||; the other way round, the first presence would short-circuit the
  // remaining pulses.
  for (const auto& device : chain) presence = device->resetPulse() || presence;  // every slave gets the pulse
  return presence;
}

namespace {
// The first refusal ends the round, so slaves further down do not see the operation. An empty
// chain succeeds.
template <class Operation>
std::uint32_t onEach(const std::vector<std::shared_ptr<IfOWDevice>>& chain, Operation&& operation) {
  for (const auto& device : chain) {
    const std::uint32_t answer = operation(*device);
    if (answer != ApiSuccess) return answer;
  }
  return ApiSuccess;
}
}  // namespace

std::uint32_t writeByteOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t byte) {
  return onEach(chain, [&](IfOWDevice& d) { return d.writeByte(byte); });
}

// The slaves share one output byte. The ROM read ANDs into it, so the caller presets 0xFF: 0xFF &
// 0x2D & 0x14 gives 0x04.
std::uint32_t readByteOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t* byte) {
  return onEach(chain, [&](IfOWDevice& d) { return d.readByte(byte); });
}

std::uint32_t readBitOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t* bit) {
  return onEach(chain, [&](IfOWDevice& d) { return d.readBit(bit); });
}

std::uint32_t writeBitOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t bit) {
  return onEach(chain, [&](IfOWDevice& d) { return d.writeBit(bit); });
}

}  // namespace korva_api_sim::onewire
