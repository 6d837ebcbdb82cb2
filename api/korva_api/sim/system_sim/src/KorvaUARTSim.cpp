#include "system_sim/KorvaUARTSim.h"

#include "ApiReturnCode.h"
#include "korva_core/Seams.h"

namespace sim {

void KorvaUARTSim::attach() {
  if (!board_ || board_->archetype() != kConnectorBlockArchetype) return;
  installConnectorBlock();
  KorvaBarSim& bar = board_->bar;
  bar.clearReadCallback(2, kRxData);
  bar.setReadCallback(2, kRxData, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    std::uint8_t byte = 0;
    return device_ && device_->readByte(byte) == ApiSuccess ? std::uint32_t{byte} : kNoData;
  });
  bar.clearReadCallback(2, kStatus);
  bar.setReadCallback(2, kStatus,
                      [](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { return kStatusValue; });
  if (txCallbackInstalled_) bar.removeWriteCallbacks(2, kTxData, this);
  txCallbackInstalled_ = bar.addWriteCallback(2, kTxData, this, &KorvaUARTSim::onTxWritten) != nullptr;
}

void KorvaUARTSim::installConnectorBlock() {
  if (!board_) return;
  // A peripheral reset brings the block's command interpreter back to its
  // power-on state; its chips and what waits for the host stay.
  if (device_) {
    device_->reset();
    return;
  }
  auto* system = dynamic_cast<KorvaSystemSim*>(board_->system);
  if (!system) return;
  const std::string name = system->boards().connectorBlock(board_->boardIndex);
  int variant = -1;
  if (name == "XK27R") variant = 0;
  if (name == "TOLVA-27R") variant = 1;
  if (variant < 0) return;
  std::shared_ptr<IfUartDevice> device;
  if (korva_seams::makeSimConnectorBlock(variant, device) == 0) device_ = std::move(device);
}

bool KorvaUARTSim::setChannelRecord(std::size_t channel, const UartChannelRecord& record) {
  if (channel >= kChannels) return false;
  channels_[channel] = record;
  channels_[channel].started = 0;
  return true;
}

bool KorvaUARTSim::startChannel(std::size_t channel) {
  if (channel >= kChannels) return false;
  channels_[channel].started = 1;
  return true;
}

std::int32_t KorvaUARTSim::readByte(std::uint8_t& out) { return device_ ? device_->readByte(out) : ApiFailed; }

bool KorvaUARTSim::setProperties(std::int32_t channel, const BOARD_UART_CHANNEL_PROP_EX&) {
  return channel >= 0 && static_cast<std::size_t>(channel) < kChannels;
}

bool KorvaUARTSim::start(std::int32_t channel) {
  return channel >= 0 && startChannel(static_cast<std::size_t>(channel));
}

bool KorvaUARTSim::takeByte(std::uint32_t& value) {
  std::uint8_t byte = 0;
  if (readByte(byte) != ApiSuccess) return false;
  value = byte;
  return true;
}

void KorvaUARTSim::onTxWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  // The register write has no answer: a byte the block refuses is lost, as
  // on the wire.
  if (device_) (void)device_->writeByte(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace sim
