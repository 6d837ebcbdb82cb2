// The CAN back end of a frame context: the asynchronous back-end interface
// over four channels, of which the host uses the first `configured`.
#include "korva/korva_can.h"
#include "korva/korva_results.h"

namespace korva {

namespace {

t_can_backend* can_of(t_async_backend* b) { return reinterpret_cast<t_can_backend*>(b); }

// The channel of an operation, or null (774) beyond the configured count.
t_can_channel* channel_of(t_can_backend* can, std::uint32_t channel) {
  if (channel < can->configured) return &can->channels[channel];
  log_error(can->log, "invalid CAN channel: %d (#configured channels: %d)", static_cast<int>(channel),
            as_log_int(can->configured));
  return nullptr;
}

template <typename Call>
std::uint32_t on_channel(t_async_backend* b, std::uint32_t channel, Call call) {
  t_can_channel* ch = channel_of(can_of(b), channel);
  return ch ? call(ch) : static_cast<std::uint32_t>(ApiCANBadChannel);
}

std::uint32_t each_channel(t_async_backend* b, std::uint32_t (*operation)(t_can_channel*), const char* failure) {
  t_can_backend* can = can_of(b);
  for (std::uint64_t n = 0; n < can->configured; ++n) {
    const std::uint32_t rc = operation(&can->channels[n]);
    if (rc != ApiSuccess) {
      log_error(can->log, failure, as_log_int(n));
      return rc;
    }
  }
  return ApiSuccess;
}

void can_destroy(t_async_backend* b) {
  t_can_backend* can = can_of(b);
  for (std::uint32_t n = 0; n < CAN_CHANNELS; ++n)
    if (can->channels[n].running) log_error(can->log, "CAN destroy: channel #%d still running", static_cast<int>(n));
  for (t_can_channel& ch : can->channels) mcp_destroy(&ch.mcp);
}

const t_async_backend_ops kCanOps = {
    [](t_async_backend* b) { pool_delete(can_of(b)); },
    can_destroy,
    [](t_async_backend* b) { return each_channel(b, can_channel_stop, "cannot stop CAN channel %d"); },
    [](t_async_backend* b) { return each_channel(b, can_channel_reset, "cannot reset CAN channel %d"); },
    [](t_async_backend* b, std::uint32_t channel, const t_can_config* config) {
      return on_channel(b, channel, [&](t_can_channel* ch) { return can_channel_configure(ch, config); });
    },
    [](t_async_backend* b, std::uint32_t channel, t_can_config* config) {
      return on_channel(b, channel, [&](t_can_channel* ch) { return can_channel_get_configuration(ch, config); });
    },
    [](t_async_backend* b, const t_can_frame* frame) {
      return on_channel(b, can_frame_channel(frame),
                        [&](t_can_channel* ch) { return can_channel_send_frame(ch, frame); });
    },
    [](t_async_backend* b, std::uint32_t channel) { return on_channel(b, channel, can_channel_start); },
    [](t_async_backend* b, std::uint32_t channel) { return on_channel(b, channel, can_channel_stop); },
    [](t_async_backend* b, std::uint32_t channel, std::uint32_t address, std::uint8_t* value) {
      *value = 0;
      return on_channel(b, channel, [&](t_can_channel* ch) { return mcp_read_register(&ch->mcp, address, value); });
    },
    [](t_async_backend* b, std::uint32_t channel, std::uint32_t address, std::uint32_t value) {
      return on_channel(b, channel, [&](t_can_channel* ch) { return mcp_write_register(&ch->mcp, address, value); });
    },
    nullptr,
};

}  // namespace

t_can_backend* t_can_backend_new(t_bar* bar1, const t_log* log) {
  auto* can = pool_new<t_can_backend>();
  if (!can) return nullptr;
  can->base.ops = &kCanOps;
  can->base.log = log;
  can->log = log;
  for (std::uint32_t n = 0; n < CAN_CHANNELS; ++n) {
    t_can_channel& ch = can->channels[n];
    ch.index = n;
    ch.bar = bar1;
    ch.log = log;
    t_mcp2515_init(&ch.mcp, bar1, n, log);
  }
  return can;
}

std::uint32_t t_can_backend_set_channel_count(t_can_backend* can, std::uint64_t count) {
  if (count > CAN_CHANNELS) {
    log_error(can->log, "set #channels to %d: only have %d channels", as_log_int(count),
              static_cast<int>(CAN_CHANNELS));
    return ApiCANBadChannel;
  }
  can->configured = count;
  return ApiSuccess;
}

t_async_backend* t_can_backend_base(t_can_backend* can) { return &can->base; }

}  // namespace korva
