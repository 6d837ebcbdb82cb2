// The CAN back end of the frame contexts: four channels, each with one
// MCP2515 controller behind the FPGA's SPI master on BAR 1. The FPGA moves
// received frames into the frame ring itself; the driver configures the
// controllers, switches their modes, starts and stops reception, sends
// single frames and gives raw register access.
#pragma once
#include <cstdint>

#include "korva/korva_async_dma.h"
#include "korva/korva_bar.h"
#include "kos/sync.h"

namespace korva {

// BAR 1 registers of the SPI master and the CAN control.
inline constexpr std::uint32_t CAN_SPI_OP = 0x6000;
inline constexpr std::uint32_t CAN_SPI_DATA = 0x6004;
inline constexpr std::uint32_t CAN_CONTROL = 0x6008;
inline constexpr std::uint32_t CAN_CHANNEL_WORD = 0x600C;  // + 4n
inline constexpr std::uint32_t CAN_SPI_BUSY = 1u << 0;
inline constexpr std::uint32_t CAN_SPI_RESET_PIN = 1u << 31;
inline constexpr std::uint32_t CAN_SPI_READ = 0x01;
inline constexpr std::uint32_t CAN_SPI_WRITE = 0x03;
inline constexpr std::uint32_t CAN_SPI_RESET = 0x0B;
inline constexpr std::uint32_t CAN_SPI_POLLS = 9999;
inline constexpr std::uint32_t CAN_SPI_POLL_US = 100;
inline constexpr std::uint32_t CAN_MODE_READS = 50;
inline constexpr std::uint32_t CAN_MODE_READ_US = 300;
inline constexpr std::uint32_t CAN_MODE_ATTEMPTS = 10;
inline constexpr std::uint32_t CAN_CHANNELS = 4;

// MCP2515 registers.
enum t_mcp2515_reg : std::uint32_t {
  MCP_BFPCTRL = 0x0C,
  MCP_CANSTAT = 0x0E,
  MCP_CANCTRL = 0x0F,
  MCP_CNF3 = 0x28,
  MCP_CNF2 = 0x29,
  MCP_CNF1 = 0x2A,
  MCP_CANINTE = 0x2B,
  MCP_TXB0CTRL = 0x30,
  MCP_TXB0SIDH = 0x31,
  MCP_TXB0SIDL = 0x32,
  MCP_TXB0EID8 = 0x33,
  MCP_TXB0EID0 = 0x34,
  MCP_TXB0DLC = 0x35,
  MCP_TXB0D0 = 0x36,
  MCP_RXB0CTRL = 0x60,
  MCP_RXB1CTRL = 0x70,
};

enum t_mcp_opmod : std::uint32_t {
  MCP_OPMOD_NORMAL = 0,
  MCP_OPMOD_SLEEP = 1,
  MCP_OPMOD_LOOPBACK = 2,
  MCP_OPMOD_LISTENONLY = 3,
  MCP_OPMOD_CONF = 4,
};
const char* mcp_opmod_name(std::uint32_t mode);

enum t_mcp_state : std::uint32_t { MCP_INIT = 0, MCP_CONFIGURED = 1, MCP_IDLE = 2, MCP_RECEIVING = 3 };
const char* mcp_state_name(std::uint32_t state);

struct t_mcp2515 {
  t_bar* bar = nullptr;  // BAR 1
  const t_log* log = nullptr;
  std::uint32_t index = 0;  // 0..3
  // Passive level; guards the fields below and the controller's register
  // sequences. The SPI master shared by the four is serialised by the
  // frame context's lock around every back-end call.
  kos::WaitLock lock;
  std::uint32_t state = MCP_INIT;
  std::uint32_t listen_only = 0;
  std::uint32_t loopback = 0;
  std::uint8_t bit_timing[3] = {};  // CNF1, CNF2, CNF3
};

void t_mcp2515_init(t_mcp2515* mcp, t_bar* bar, std::uint32_t index, const t_log* log);
// The mode the controller runs in outside configuration.
std::uint32_t mcp_operating_mode(const t_mcp2515* mcp);
std::uint32_t mcp_configure(t_mcp2515* mcp, const std::uint8_t bit_timing[3], std::uint32_t listen_only,
                            std::uint32_t loopback);
std::uint32_t mcp_get_configuration(t_mcp2515* mcp, t_can_config* config);
std::uint32_t mcp_reset(t_mcp2515* mcp);
std::uint32_t mcp_start_recv(t_mcp2515* mcp);
std::uint32_t mcp_stop_recv(t_mcp2515* mcp);
std::uint32_t mcp_send_frame(t_mcp2515* mcp, const t_can_frame* frame);
std::uint32_t mcp_read_register(t_mcp2515* mcp, std::uint32_t address, std::uint8_t* value);
std::uint32_t mcp_write_register(t_mcp2515* mcp, std::uint32_t address, std::uint32_t value);
void mcp_destroy(t_mcp2515* mcp);

// The channel of a frame record: the one set bit of bits 28..31 of word 1,
// 666 when none is set.
std::uint32_t can_frame_channel(const t_can_frame* frame);

struct t_can_channel {
  std::uint64_t index = 0;
  bool running = false;
  t_mcp2515 mcp;
  std::uint32_t counter = 0;  // 0..2
  t_bar* bar = nullptr;
  const t_log* log = nullptr;
};

std::uint32_t can_channel_configure(t_can_channel* ch, const t_can_config* config);
std::uint32_t can_channel_get_configuration(t_can_channel* ch, t_can_config* config);
std::uint32_t can_channel_start(t_can_channel* ch);
std::uint32_t can_channel_stop(t_can_channel* ch);
std::uint32_t can_channel_reset(t_can_channel* ch);
std::uint32_t can_channel_send_frame(t_can_channel* ch, const t_can_frame* frame);

struct t_can_backend {
  t_async_backend base;  // first: the interface's object
  t_can_channel channels[CAN_CHANNELS];
  std::uint64_t configured = 0;  // channels in use, 0..4; under the context's lock
  const t_log* log = nullptr;
};

// On BAR 1; null when the pool is exhausted. Deleted through its table:
// destroy, then del.
t_can_backend* t_can_backend_new(t_bar* bar1, const t_log* log);

}  // namespace korva
