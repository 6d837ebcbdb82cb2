// The interfaces between a simulated 1-Wire bridge and the 1-Wire slaves
// on its channels. Each channel holds a chain of slaves that all work on
// the same byte or bit, as on one shared line. Slaves have no lock of
// their own: the bridge calls them under its lock.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <vector>

// A simulated 1-Wire slave. The answers are driver result codes: 512
// (ApiSuccess), anything else a refusal.
class IfOWDevice {
 public:
  virtual ~IfOWDevice() = default;
  // True for a presence pulse.
  virtual bool resetPulse() = 0;
  virtual std::uint32_t writeByte(std::uint8_t byte) = 0;
  // A slave that drives the line puts its byte into *byte (pointer may be
  // null); one that does not leaves it.
  virtual std::uint32_t readByte(std::uint8_t* byte) = 0;
  // The slave ANDs its bit into *bit (0 or 1).
  virtual std::uint32_t readBit(std::uint8_t* bit) = 0;
  virtual std::uint32_t writeBit(std::uint8_t bit) = 0;
};

// The 1-Wire master side of a bridge.
class IfOWMaster {
 public:
  virtual ~IfOWMaster() = default;
  // The channel's chain becomes this one device; an empty pointer empties
  // it.
  virtual void setDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) = 0;
  // The first device of the channel's chain; empty when the channel does
  // not exist or its chain is empty.
  virtual std::shared_ptr<IfOWDevice> device(std::uint64_t channel) = 0;
};

// A master whose channels carry chains of several slaves: the bridges, and
// the line switch that routes one bridge channel to several lines.
class IfOWChainMaster : public IfOWMaster {
 public:
  // Appends the device to the channel's chain.
  virtual void addDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) = 0;
};

// A slave or line that lists itself, with the ROM codes it carries, in its
// bridge's description (read by the TEDS code and its tests).
class IfOWListed {
 public:
  virtual ~IfOWListed() = default;
  virtual void list(pugi::xml_node channel) const = 0;
};

namespace korva_api_sim::onewire {

// The chains of a master, one per channel, fixed in number. Not locked:
// the owner holds its lock around every call. An index at or beyond the
// count is ignored and logged with the owner's name.
class Chains {
 public:
  Chains(std::string owner, std::size_t count) : owner_(std::move(owner)), chains_(count) {}
  std::size_t count() const { return chains_.size(); }
  void setDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device);
  void addDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device);
  std::shared_ptr<IfOWDevice> first(std::uint64_t channel) const;
  // The chain of an existing channel; an empty one otherwise.
  const std::vector<std::shared_ptr<IfOWDevice>>& chain(std::uint64_t channel) const;
  // One <elementName Index="n"> per channel, holding what each device of
  // its chain lists.
  void list(pugi::xml_node parent, const char* elementName) const;

 private:
  bool exists(std::uint64_t channel, const char* operation) const;

  std::string owner_;
  std::vector<std::vector<std::shared_ptr<IfOWDevice>>> chains_;
};

// The chain operations of a bridge or line switch under the one lock that
// also guards the rest of the owner's state.
class LockedChainMaster : public IfOWChainMaster {
 public:
  // A channel at or beyond the count is ignored and logged.
  void setDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) override;
  std::shared_ptr<IfOWDevice> device(std::uint64_t channel) override;
  void addDevice(std::uint64_t channel, std::shared_ptr<IfOWDevice> device) override;

 protected:
  LockedChainMaster(std::string owner, std::size_t count) : chains_(std::move(owner), count) {}

  mutable std::mutex mutex_;  // guards chains_, the slaves on them and the owner's state
  Chains chains_;
};

// The operations of a bridge on one chain, as on a shared line: every
// slave takes part in chain order; the first refusal ends a byte or bit
// operation and is its answer.
bool resetPulseOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain);
std::uint32_t writeByteOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t byte);
std::uint32_t readByteOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t* byte);
std::uint32_t readBitOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t* bit);
std::uint32_t writeBitOn(const std::vector<std::shared_ptr<IfOWDevice>>& chain, std::uint8_t bit);

}  // namespace korva_api_sim::onewire
