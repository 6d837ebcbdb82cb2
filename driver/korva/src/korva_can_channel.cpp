// One CAN channel: its controller and its bits of the FPGA's CAN control
// register (enable and counter selection).
#include "korva/korva_can.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {

namespace {

int n_of(const t_can_channel* ch) { return static_cast<int>(ch->index); }

std::uint32_t control_read(t_can_channel* ch) {
  std::uint32_t v = 0;
  if (!t_bar_read32(ch->bar, CAN_CONTROL, &v)) kos::fatal(FATAL_CAN_OUTSIDE_BAR);
  return v;
}
void control_write(t_can_channel* ch, std::uint32_t v) {
  if (!t_bar_write32(ch->bar, CAN_CONTROL, v)) kos::fatal(FATAL_CAN_OUTSIDE_BAR);
}
std::uint32_t counter_bits(const t_can_channel* ch, std::uint32_t counter) { return counter << (8 + 2 * ch->index); }
std::uint32_t counter_mask(const t_can_channel* ch) { return 3u << (8 + 2 * ch->index); }
std::uint32_t enable_bit(const t_can_channel* ch) { return 1u << ch->index; }

// Off the bus: the enable bit cleared and the channel not running.
void mark_stopped(t_can_channel* ch) {
  control_write(ch, control_read(ch) & ~enable_bit(ch));
  ch->running = false;
}

}  // namespace

std::uint32_t can_channel_configure(t_can_channel* ch, const t_can_config* config) {
  if (ch->running) {
    log_error(ch->log, "CAN configure channel %d (already running)", n_of(ch));
    return ApiCANChannelAlreadyRunning;
  }
  // The request layer answers 775 for any other counter.
  if (config->counter > 2) kos::fatal(FATAL_CAN_BAD_COUNTER);
  control_write(ch, (control_read(ch) & ~counter_mask(ch)) | counter_bits(ch, config->counter));
  ch->counter = config->counter;
  const std::uint32_t rc = mcp_configure(&ch->mcp, config->bit_timing, config->listen_only, config->loopback);
  if (rc != ApiSuccess) log_error(ch->log, "CAN: cannot configure channel #%d (%s)", n_of(ch), result_name(rc));
  return rc;
}

std::uint32_t can_channel_get_configuration(t_can_channel* ch, t_can_config* config) {
  const std::uint32_t rc = mcp_get_configuration(&ch->mcp, config);
  if (rc != ApiSuccess) {
    log_error(ch->log, "CAN: cannot get channel configuration #%d (%s)", n_of(ch), result_name(rc));
    return rc;
  }
  config->counter = ch->counter;
  return ApiSuccess;
}

std::uint32_t can_channel_start(t_can_channel* ch) {
  if (ch->running) {
    log_error(ch->log, "CAN: cannot start channel #%d: already running", n_of(ch));
    return ApiCANChannelAlreadyRunning;
  }
  control_write(ch, (control_read(ch) & ~counter_mask(ch)) | enable_bit(ch) | counter_bits(ch, ch->counter));
  const std::uint32_t rc = mcp_start_recv(&ch->mcp);
  if (rc != ApiSuccess) {
    log_error(ch->log, "CAN #%d: cannot start MCP", n_of(ch));
    mark_stopped(ch);
    return rc;
  }
  ch->running = true;
  return ApiSuccess;
}

std::uint32_t can_channel_stop(t_can_channel* ch) {
  if (!ch->running) return ApiSuccess;
  std::uint32_t rc = mcp_stop_recv(&ch->mcp);
  if (rc != ApiSuccess) {
    log_error(ch->log, "CAN #%d: stop_recv failed; trying to reset", n_of(ch));
    t_can_config config;
    // A running channel's controller was configured before it started.
    if (mcp_get_configuration(&ch->mcp, &config) != ApiSuccess) kos::fatal(FATAL_CAN_STOP_CONFIG);
    // Whatever the controller does, the channel is off the bus after this
    // stop: a controller that cannot be recovered is a fault of the board.
    if ((rc = mcp_reset(&ch->mcp)) != ApiSuccess) {
      log_error(ch->log, "CAN #%d: reset failed", n_of(ch));
      mark_stopped(ch);
      return rc;
    }
    if ((rc = mcp_configure(&ch->mcp, config.bit_timing, config.listen_only, config.loopback)) != ApiSuccess) {
      log_error(ch->log, "CAN #%d: configure failed", n_of(ch));
      mark_stopped(ch);
      return rc;
    }
    log_error(ch->log, "CAN #%d: controller has been reset and reconfigured", n_of(ch));
  }
  mark_stopped(ch);
  return ApiSuccess;
}

std::uint32_t can_channel_reset(t_can_channel* ch) {
  std::uint32_t rc;
  if (ch->running && (rc = can_channel_stop(ch)) != ApiSuccess) {
    log_error(ch->log, "CAN #%d: cannot stop (%s)", n_of(ch), result_name(rc));
    return rc;
  }
  if ((rc = mcp_reset(&ch->mcp)) != ApiSuccess)
    log_error(ch->log, "CAN #%d: cannot reset (%s)", n_of(ch), result_name(rc));
  return rc;
}

std::uint32_t can_channel_send_frame(t_can_channel* ch, const t_can_frame* frame) {
  const std::uint32_t rc = mcp_send_frame(&ch->mcp, frame);
  if (rc != ApiSuccess) log_error(ch->log, "CAN #%d: cannot send frame (%s)", n_of(ch), result_name(rc));
  return rc;
}

}  // namespace korva
