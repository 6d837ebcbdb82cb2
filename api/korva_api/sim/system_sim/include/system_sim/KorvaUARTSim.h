// The UART part of a simulated board: the settings and started flags of its
// ten asynchronous UART channels, and, on boards that talk to a connector
// block over their register UART (archetype 2), the simulated connector
// block behind the BAR 2 UART registers. The board's message channels use
// it as the board's UART.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "board_sim/KorvaBoardSim.h"
#include "board_sim/MessageChannelsSim.h"
#include "system_sim/KorvaSystemSim.h"
#include "system_sim/SimPeripherals.h"

namespace sim {

class KorvaUARTSim : public IfBoardSimBlock, public IfSimUart {
 public:
  static constexpr std::size_t kChannels = 10;
  static constexpr std::uint32_t kRxData = 196;  // BAR 2
  static constexpr std::uint32_t kTxData = 324;  // BAR 2
  static constexpr std::uint32_t kStatus = 328;  // BAR 2
  static constexpr std::uint32_t kNoData = 0x20000000;
  static constexpr std::uint32_t kStatusValue = 96;
  static constexpr std::int32_t kConnectorBlockArchetype = 2;

  const char* name() const override { return "uart"; }
  void bind(SimBoardContext& board) override { board_ = &board; }
  void resetPeripherals() override { attach(); }

  // Installs the connector block and its register callbacks (archetype 2).
  void attach();
  void installConnectorBlock();
  bool setChannelRecord(std::size_t channel, const UartChannelRecord& record);
  bool startChannel(std::size_t channel);
  const UartChannelRecord& channelRecord(std::size_t channel) const { return channels_.at(channel); }
  // The device's answer (512 with a byte), 513 without a device.
  std::int32_t readByte(std::uint8_t& out);
  std::shared_ptr<IfUartDevice> device() const { return device_; }

  // The board's UART as the message channels drive it: channels 0..9; the
  // bytes are those the connector block offers.
  bool setProperties(std::int32_t channel, const BOARD_UART_CHANNEL_PROP_EX& properties) override;
  bool start(std::int32_t channel) override;
  bool takeByte(std::uint32_t& value) override;

 private:
  void onTxWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  std::array<UartChannelRecord, kChannels> channels_{};
  std::shared_ptr<IfUartDevice> device_;
  bool txCallbackInstalled_ = false;
};

}  // namespace sim
