// The MCP2515 CAN controller behind the FPGA's SPI master. A controller
// that does not answer, or does not reach a mode, is a fault of the board:
// it is answered with 778 and logged, never a fatal error of the driver.
#include "korva/korva_can.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {

namespace {

bool failed(std::uint32_t rc) { return rc != ApiSuccess; }

std::uint32_t bar_read(t_mcp2515* mcp, std::uint32_t offset) {
  std::uint32_t v = 0;
  // BAR 1 of every CAN board spans the SPI master's registers.
  if (!t_bar_read32(mcp->bar, offset, &v)) kos::fatal(FATAL_CAN_OUTSIDE_BAR);
  return v;
}
void bar_write(t_mcp2515* mcp, std::uint32_t offset, std::uint32_t value) {
  if (!t_bar_write32(mcp->bar, offset, value)) kos::fatal(FATAL_CAN_OUTSIDE_BAR);
}

std::uint32_t spi_transaction(t_mcp2515* mcp, std::uint32_t word) {
  bar_write(mcp, CAN_SPI_OP, word | CAN_SPI_BUSY | (1u << (15 + mcp->index)));
  for (std::uint32_t poll = 0; poll < CAN_SPI_POLLS; ++poll) {
    if (!(bar_read(mcp, CAN_SPI_OP) & CAN_SPI_BUSY)) return ApiSuccess;
    kos::stallUs(CAN_SPI_POLL_US);
  }
  log_error(mcp->log, "MCP2515 #%d: MRF_OPADR timeout", mcp->index);
  return ApiCANMCP2515SPITimeout;
}

std::uint32_t spi_read(t_mcp2515* mcp, std::uint32_t address, std::uint8_t* value) {
  const std::uint32_t rc = spi_transaction(mcp, address << 8 | CAN_SPI_READ);
  *value = rc == ApiSuccess ? static_cast<std::uint8_t>(bar_read(mcp, CAN_SPI_DATA)) : 0;
  return rc;
}

std::uint32_t spi_write(t_mcp2515* mcp, std::uint32_t address, std::uint32_t value) {
  bar_write(mcp, CAN_SPI_DATA, value & 0xFF);
  return spi_transaction(mcp, address << 8 | CAN_SPI_WRITE);
}

// 512 with reached telling whether CANSTAT showed the mode, or the failed
// read's result.
std::uint32_t wait_for_mode(t_mcp2515* mcp, std::uint32_t mode, bool* reached) {
  *reached = false;
  for (std::uint32_t i = 0; i < CAN_MODE_READS; ++i) {
    std::uint8_t canstat = 0;
    const std::uint32_t rc = spi_read(mcp, MCP_CANSTAT, &canstat);
    if (rc != ApiSuccess) {
      log_error(mcp->log, "MCP2515 #%d: SPI read error", mcp->index);
      return rc;
    }
    if ((canstat >> 5) == mode) {
      *reached = true;
      return ApiSuccess;
    }
    kos::stallUs(CAN_MODE_READ_US);
  }
  log_warning(mcp->log, "MCP2515 #%d: timeout (%dus) waiting for opmod %d(%s)", mcp->index,
              static_cast<int>(CAN_MODE_READS * CAN_MODE_READ_US), mode, mcp_opmod_name(mode));
  return ApiSuccess;
}

std::uint32_t switch_mode(t_mcp2515* mcp, std::uint32_t mode, bool one_shot) {
  for (std::uint32_t attempt = 0; attempt < CAN_MODE_ATTEMPTS; ++attempt) {
    if (attempt)
      log_warning(mcp->log, "MCP2515 #%d: opmod switch to %d(%s) failed; retrying", mcp->index, mode,
                  mcp_opmod_name(mode));
    std::uint32_t rc = spi_write(mcp, MCP_CANCTRL, mode << 5 | (one_shot ? 8u : 0u));
    if (rc != ApiSuccess) return rc;
    bool reached = false;
    rc = wait_for_mode(mcp, mode, &reached);
    if (rc != ApiSuccess) return rc;
    if (reached) return ApiSuccess;
  }
  log_error(mcp->log, "MCP2515 #%d: fatal: opmod switch to %d(%s) failed after %d retries: giving up", mcp->index, mode,
            mcp_opmod_name(mode), static_cast<int>(CAN_MODE_ATTEMPTS));
  return ApiCANMCP2515SPITimeout;
}

// A register write that logs `what` when it fails.
std::uint32_t write_logged(t_mcp2515* mcp, std::uint32_t address, std::uint32_t value, const char* what) {
  const std::uint32_t rc = spi_write(mcp, address, value);
  if (rc != ApiSuccess) log_error(mcp->log, what, mcp->index);
  return rc;
}

std::uint32_t configure_locked(t_mcp2515* mcp, const std::uint8_t bit_timing[3]) {
  if (mcp->state == MCP_RECEIVING) {
    log_error(mcp->log, "MCP2515 #%d: cannot configure - bad state: %s", mcp->index, mcp_state_name(mcp->state));
    return ApiCANBadState;
  }
  std::uint32_t rc = switch_mode(mcp, MCP_OPMOD_CONF, false);
  if (rc != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: (configure): cannot switch opmod to %d(%s)", mcp->index, MCP_OPMOD_CONF,
              mcp_opmod_name(MCP_OPMOD_CONF));
    return rc;
  }
  if (failed(rc = write_logged(mcp, MCP_RXB0CTRL, 0x64, "MCP2515 #%d: (configure): SPI write error (RXB0CTRL)")) ||
      failed(rc = write_logged(mcp, MCP_RXB1CTRL, 0x60, "MCP2515 #%d: (configure): SPI write error (RXB1CTRL)")) ||
      failed(rc = write_logged(mcp, MCP_CNF1, bit_timing[0], "MCP2515 #%d: (configure): SPI write error (CNF1)")) ||
      failed(rc = write_logged(mcp, MCP_CNF2, bit_timing[1], "MCP2515 #%d: (configure): SPI write error (CNF2)")) ||
      failed(rc = write_logged(mcp, MCP_CNF3, bit_timing[2], "MCP2515 #%d: (configure): SPI write error (CNF3)")))
    return rc;
  return ApiSuccess;
}

std::uint32_t reset_locked(t_mcp2515* mcp) {
  bool reached = false;
  std::uint32_t rc = spi_transaction(mcp, CAN_SPI_RESET);
  if (rc != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: SPI reset: opadr_transaction failure", mcp->index);
  } else if ((rc = wait_for_mode(mcp, MCP_OPMOD_CONF, &reached)) != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: SPI reset: error awaiting opmod %d(%s)", mcp->index, MCP_OPMOD_CONF,
              mcp_opmod_name(MCP_OPMOD_CONF));
  } else if (!reached) {
    log_error(mcp->log, "MCP2515 #%d: SPI reset: timeout waiting for MCP to change to configuration mode", mcp->index);
  } else {
    mcp->state = MCP_INIT;
    return ApiSuccess;
  }
  log_error(mcp->log, "MCP2515 #%d: SPI reset failed, trying via MCP's reset pin", mcp->index);
  const std::uint32_t op = bar_read(mcp, CAN_SPI_OP);
  bar_write(mcp, CAN_SPI_OP, op | CAN_SPI_RESET_PIN);
  kos::stallUs(20);
  bar_write(mcp, CAN_SPI_OP, op);
  rc = wait_for_mode(mcp, MCP_OPMOD_CONF, &reached);
  if (rc == ApiSuccess && reached) {
    mcp->state = MCP_INIT;
    return ApiSuccess;
  }
  log_error(mcp->log, "MCP2515 #%d: pin reset failed", mcp->index);
  return rc == ApiSuccess ? ApiCANMCP2515SPITimeout : rc;
}

std::uint32_t start_recv_locked(t_mcp2515* mcp) {
  if (mcp->state == MCP_INIT || mcp->state == MCP_RECEIVING) {
    log_error(mcp->log, mcp->state == MCP_INIT ? "MCP2515 #%d: not yet configured" : "MCP2515 #%d: already receiving",
              mcp->index);
    return ApiCANBadState;
  }
  std::uint32_t rc = switch_mode(mcp, MCP_OPMOD_CONF, false);
  if (rc != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: SPI switch-opmod error", mcp->index);
    return rc;
  }
  if (failed(rc = write_logged(mcp, MCP_CANINTE, 0x80, "MCP2515 #%d: SPI write error (CANINTE)"))) return rc;
  const std::uint32_t word = CAN_CHANNEL_WORD + 4 * mcp->index;
  bar_write(mcp, word, bar_read(mcp, word) & 0xFFFF);
  if (failed(rc = write_logged(mcp, MCP_BFPCTRL, 0x0F, "MCP2515 #%d: SPI write error (BFPCTRL)"))) return rc;
  if ((rc = switch_mode(mcp, mcp_operating_mode(mcp), false)) != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: SPI switch-opmod error", mcp->index);
    return rc;
  }
  mcp->state = MCP_RECEIVING;
  return ApiSuccess;
}

std::uint32_t stop_recv_locked(t_mcp2515* mcp) {
  if (mcp->state != MCP_RECEIVING) {
    log_error(mcp->log, "MCP2515 #%d: cannot stop receiving - bad state: %s", mcp->index, mcp_state_name(mcp->state));
    return ApiCANBadState;
  }
  std::uint32_t rc = switch_mode(mcp, MCP_OPMOD_CONF, false);
  if (rc != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: error switching opmod to MCP_OPMOD_CONF", mcp->index);
    return rc;
  }
  if (failed(rc = write_logged(mcp, MCP_CANINTE, 0, "MCP2515 #%d: SPI write error (CANINTE)")) ||
      failed(rc = write_logged(mcp, MCP_BFPCTRL, 0, "MCP2515 #%d: SPI write error (BFPCTRL)")))
    return rc;
  mcp->state = MCP_CONFIGURED;
  return ApiSuccess;
}

std::uint32_t send_locked(t_mcp2515* mcp, const t_can_frame* frame) {
  if (can_frame_channel(frame) != mcp->index) kos::fatal(FATAL_CAN_FRAME_CHANNEL);
  std::uint8_t txb0ctrl = 0;
  std::uint32_t rc = spi_read(mcp, MCP_TXB0CTRL, &txb0ctrl);
  if (rc != ApiSuccess) {
    log_error(mcp->log, "MCP2515 #%d: SPI read error", mcp->index);
    return rc;
  }
  if (txb0ctrl & 0x08) {
    log_error(mcp->log, "MCP2515 #%d: cannot send: transmission timed out", mcp->index);
    return ApiCANSendTimeout;
  }
  if (mcp->state == MCP_INIT) {
    log_error(mcp->log, "MCP2515 #%d: cannot send - bad state: %s", mcp->index, mcp_state_name(mcp->state));
    return ApiCANBadState;
  }
  const std::uint32_t id = static_cast<std::uint32_t>(frame->bytes[0]) | frame->bytes[1] << 8 | frame->bytes[2] << 16 |
                           static_cast<std::uint32_t>(frame->bytes[3]) << 24;
  const std::uint32_t control = static_cast<std::uint32_t>(frame->bytes[4]) | frame->bytes[5] << 8 |
                                frame->bytes[6] << 16 | static_cast<std::uint32_t>(frame->bytes[7]) << 24;
  const std::uint32_t dlc = (control >> 24) & 0xF;
  // Refused before the transmit buffer is touched, so nothing of the frame
  // is left in it.
  if (dlc > 8) {
    log_error(mcp->log, "MCP2515 #%d: cannot send: DLC too large (%d)", mcp->index, static_cast<int>(dlc));
    return ApiCANBadDLC;
  }
  if (mcp->state == MCP_CONFIGURED) {
    rc = switch_mode(mcp, mcp_operating_mode(mcp), frame->bytes[20] & 1);
    if (rc != ApiSuccess) {
      log_error(mcp->log, "MCP2515 #%d: SPI switch-opmod error", mcp->index);
      return rc;
    }
    mcp->state = MCP_IDLE;
  }
  const bool extended = id & 0x40000000u;
  const std::uint32_t sid = (id >> 18) & 0x7FF, eid = id & 0x3FFFF;
  std::uint32_t sidl = (sid & 7) << 5;
  if (extended) sidl |= 0x08 | ((eid >> 16) & 3);
  const char* const kWriteError = "MCP2515 #%d: SPI write error";
  if (failed(rc = write_logged(mcp, MCP_TXB0CTRL, 0, kWriteError)) ||
      failed(rc = write_logged(mcp, MCP_TXB0SIDH, sid >> 3, kWriteError)) ||
      failed(rc = write_logged(mcp, MCP_TXB0SIDL, sidl, kWriteError)))
    return rc;
  if (extended && (failed(rc = write_logged(mcp, MCP_TXB0EID8, (eid >> 8) & 0xFF, kWriteError)) ||
                   failed(rc = write_logged(mcp, MCP_TXB0EID0, eid & 0xFF, kWriteError))))
    return rc;
  // The remote flag is the DLC register's RTR bit: without it a remote
  // request would go out as a data frame.
  const std::uint32_t rtr = (id & 0x20000000u) ? 0x40 : 0;
  if (failed(rc = write_logged(mcp, MCP_TXB0DLC, dlc | rtr, kWriteError))) return rc;
  for (std::uint32_t i = 0; i < dlc; ++i)
    if (failed(rc = write_logged(mcp, MCP_TXB0D0 + i, frame->bytes[12 + i], kWriteError))) return rc;
  return write_logged(mcp, MCP_TXB0CTRL, 0x08, kWriteError);
}

bool bad_address(t_mcp2515* mcp, std::uint32_t address) {
  if (!(address & 0x80)) return false;
  log_error(mcp->log, "MCP2515 #%d: bad register address: 0x%x", mcp->index, address);
  return true;
}

// Runs `body` under the controller's lock and logs `failure` after the
// lock is released.
template <typename Body>
std::uint32_t locked(t_mcp2515* mcp, const char* failure, Body body) {
  mcp->lock.acquire();
  const std::uint32_t rc = body();
  mcp->lock.release();
  if (rc != ApiSuccess && failure) log_error(mcp->log, failure, mcp->index);
  return rc;
}

}  // namespace

const char* mcp_opmod_name(std::uint32_t mode) {
  static const char* const names[] = {"normal", "sleep", "loopback", "listenonly", "conf"};
  return mode < 5 ? names[mode] : "?";
}

const char* mcp_state_name(std::uint32_t state) {
  static const char* const names[] = {"init", "configured", "idle", "receiving"};
  return state < 4 ? names[state] : "?";
}

std::uint32_t can_frame_channel(const t_can_frame* frame) {
  const std::uint8_t bits = frame->bytes[7] >> 4;
  for (std::uint32_t n = 0; n < CAN_CHANNELS; ++n)
    if (bits & (1u << n)) return n;
  return 666;
}

void t_mcp2515_init(t_mcp2515* mcp, t_bar* bar, std::uint32_t index, const t_log* log) {
  mcp->bar = bar;
  mcp->index = index;
  mcp->log = log;
  mcp->state = MCP_INIT;
}

std::uint32_t mcp_operating_mode(const t_mcp2515* mcp) {
  return mcp->listen_only ? MCP_OPMOD_LISTENONLY : mcp->loopback ? MCP_OPMOD_LOOPBACK : MCP_OPMOD_NORMAL;
}

std::uint32_t mcp_configure(t_mcp2515* mcp, const std::uint8_t bit_timing[3], std::uint32_t listen_only,
                            std::uint32_t loopback) {
  log_debug(mcp->log, "MCP2515 #%d: configure", mcp->index);
  return locked(mcp, "MCP2515 #%d: fatal: configure failed", [&] {
    const std::uint32_t rc = configure_locked(mcp, bit_timing);
    if (rc == ApiSuccess) {
      for (int i = 0; i < 3; ++i) mcp->bit_timing[i] = bit_timing[i];
      mcp->listen_only = listen_only;
      mcp->loopback = loopback;
      mcp->state = MCP_CONFIGURED;
    }
    return rc;
  });
}

std::uint32_t mcp_get_configuration(t_mcp2515* mcp, t_can_config* config) {
  log_debug(mcp->log, "MCP2515 #%d: get_configuration", mcp->index);
  return locked(mcp, nullptr, [&] {
    if (mcp->state == MCP_INIT) {
      log_error(mcp->log, "MCP2515 #%d: cannot get configuration - not yet configured", mcp->index);
      return static_cast<std::uint32_t>(ApiCANBadState);
    }
    for (int i = 0; i < 3; ++i) config->bit_timing[i] = mcp->bit_timing[i];
    config->listen_only = mcp->listen_only;
    config->loopback = mcp->loopback;
    return static_cast<std::uint32_t>(ApiSuccess);
  });
}

std::uint32_t mcp_reset(t_mcp2515* mcp) {
  log_debug(mcp->log, "MCP2515 #%d: reset", mcp->index);
  return locked(mcp, "MCP2515 #%d: fatal: reset failed", [&] { return reset_locked(mcp); });
}

std::uint32_t mcp_start_recv(t_mcp2515* mcp) {
  log_debug(mcp->log, "MCP2515 #%d: start_recv", mcp->index);
  return locked(mcp, "MCP2515 #%d: fatal: start_recv failed", [&] { return start_recv_locked(mcp); });
}

std::uint32_t mcp_stop_recv(t_mcp2515* mcp) {
  log_debug(mcp->log, "MCP2515 #%d: stop_recv", mcp->index);
  return locked(mcp, "MCP2515 #%d: fatal: stop_recv failed", [&] { return stop_recv_locked(mcp); });
}

std::uint32_t mcp_send_frame(t_mcp2515* mcp, const t_can_frame* frame) {
  log_debug(mcp->log, "MCP2515 #%d: send_frame", mcp->index);
  return locked(mcp, "MCP2515 #%d: fatal: send_frame failed", [&] { return send_locked(mcp, frame); });
}

std::uint32_t mcp_read_register(t_mcp2515* mcp, std::uint32_t address, std::uint8_t* value) {
  log_debug(mcp->log, "MCP2515 #%d: read_register 0x%x", mcp->index, address);
  *value = 0;
  if (bad_address(mcp, address)) return ApiCANBadMCP2515Address;
  return locked(mcp, "MCP2515 #%d: fatal: read_register failed", [&] { return spi_read(mcp, address, value); });
}

std::uint32_t mcp_write_register(t_mcp2515* mcp, std::uint32_t address, std::uint32_t value) {
  log_debug(mcp->log, "MCP2515 #%d: write_register 0x%x, value 0x%x", mcp->index, address, value);
  if (bad_address(mcp, address)) return ApiCANBadMCP2515Address;
  return locked(mcp, "MCP2515 #%d: fatal: write_register failed", [&] { return spi_write(mcp, address, value); });
}

void mcp_destroy(t_mcp2515* mcp) {
  log_debug(mcp->log, "MCP2515 #%d: destroy", mcp->index);
  // A channel started without an owner can outlive every process; by now
  // the BAR may be unmapped, so the controller is only reported, never
  // touched, and the driver goes on.
  if (mcp->state == MCP_IDLE || mcp->state == MCP_RECEIVING)
    log_error(mcp->log, "MCP2515 #%d: destroy: still %s", mcp->index, mcp_state_name(mcp->state));
}

}  // namespace korva
