// The CAN FD transmitter `av_can_fd_out` of the Avalon board and its four
// transmit buffers `av_can_fd_out_buffer`. The application writes 80-byte
// frames into a ring in its own memory and commits them; the driver hands
// one frame at a time to the FPGA buffer (BAR 1, 0x7000 + 0x1000 × n) and
// the next from the buffer's transmit interrupt (bit n of the second PIO).
// The transmitter belongs to the process that configured it.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/av_pio.h"
#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_ringbuf.h"
#include "kos/sync.h"

namespace korva {

inline constexpr std::uint32_t AV_CANOUT_BUFFERS = 4;
// The FPGA takes 20 words a frame; a ring of any other frame size would be
// read past its end.
inline constexpr std::uint32_t AV_CANOUT_FRAME_SIZE = 80;
inline constexpr std::uint32_t AV_CANOUT_FRAME_WORDS = AV_CANOUT_FRAME_SIZE / 4;
inline constexpr std::uint32_t av_canout_base(std::uint32_t n) { return 0x7000 + 0x1000 * n; }
inline constexpr std::uint32_t AV_CANOUT_ARM_REG = 0x00C;
inline constexpr std::uint32_t AV_CANOUT_ARM = 0x10;
inline constexpr std::uint32_t AV_CANOUT_IRQ_STATUS_REG = 0x010;
inline constexpr std::uint32_t AV_CANOUT_TX_STATUS_REG = 0x070;
inline constexpr std::uint32_t AV_CANOUT_COMMAND_REG = 0x074;
inline constexpr std::uint32_t AV_CANOUT_SEND = 0x102;
inline constexpr std::uint32_t AV_CANOUT_STOP = 0x104;
inline constexpr std::uint32_t AV_CANOUT_FRAME_REG = 0x100;

// The index of a TX_Status code (bits 3..0), or -1 for a code the FPGA
// does not define. A frame may be handed over at indexes 3..6.
int av_canout_tx_status_index(std::uint32_t code);

enum av_canout_buffer_state : std::uint32_t {
  AV_CANOUT_NOT_CONFIGURED = 0,
  AV_CANOUT_CONFIGURED = 1,
  AV_STATE_CANOUT_OUT_BUFFER_ACTIVE = 2,
};

struct av_can_fd_out_buffer {
  av_pio_user pio_user;  // first: the PIO's consumer of bit `index`
  // Taken inside the transmitter's lock by its requests and alone by the
  // transmit interrupt's work item. Guards everything below but the ring's
  // offsets (the ring's own spin lock).
  kos::WaitLock lock;
  std::uint32_t state = AV_CANOUT_NOT_CONFIGURED;
  std::uint32_t index = 0;
  t_bar* bar = nullptr;
  av_pio* pio = nullptr;
  t_canfd_memory memory;
  t_mem mem;  // locked, with a system mapping, while active
  t_ringbuf ring;
  std::uint32_t ready = 0;  // the FPGA buffer may take the next frame
  // The FPGA answered a TX_Status that allows no send: the buffer sends
  // nothing more and commits answer 545 until it is stopped.
  bool failed = false;
  const t_log* log = nullptr;
};

enum av_canout_state : std::uint32_t { AV_CANOUT_NOTINIT = 0, AV_CANOUT_OWNED = 1, AV_CANOUT_DMA_ACTIVE = 2 };

struct av_can_fd_out {
  t_owner owner;     // first: the registry's record
  t_canfd_tx iface;  // the request layer's
  char name[16] = {};
  // Serialises the requests and the owner's going; guards state and the
  // buffers' memory configuration. Taken after the owner registry's lock,
  // before a buffer's lock.
  kos::WaitLock lock;
  std::uint32_t state = AV_CANOUT_NOTINIT;
  KORVA_DEVICE_OBJECT* device = nullptr;
  std::atomic<std::uint32_t>* session_counter = nullptr;
  av_pio* pio = nullptr;
  t_bar* bar = nullptr;
  av_can_fd_out_buffer buffers[AV_CANOUT_BUFFERS];
  t_owner_registry* owners = nullptr;
  const t_log* log = nullptr;
};

const char* av_canout_state_name(std::uint32_t state);
// Registered in the owner registry; null when the pool is exhausted.
av_can_fd_out* av_can_fd_out_new(const char* name, t_bar* bar1, av_pio* pio,
                                 std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                                 KORVA_DEVICE_OBJECT* device, const t_log* log);
// No process may own it (every handle is closed).
void av_can_fd_out_delete(av_can_fd_out* tx);

// The buffer's side, called with the transmitter's lock held.
void av_canout_buffer_init(av_can_fd_out_buffer* b, std::uint32_t index, t_bar* bar1, av_pio* pio, const t_log* log);
std::uint32_t av_canout_buffer_configure(av_can_fd_out_buffer* b, const t_canfd_memory& memory);
std::uint32_t av_canout_buffer_start(av_can_fd_out_buffer* b);
std::uint32_t av_canout_buffer_stop(av_can_fd_out_buffer* b);
// Commits `bytes` the application wrote and sends the next frame when the
// FPGA buffer is ready: 512, 544 (the ring unchanged) or 545.
std::uint32_t av_canout_buffer_commit(av_can_fd_out_buffer* b, std::uint64_t bytes, const char* tx_name,
                                      const char* tx_state);
// The frames that fit in the ring of an active buffer: 512, or 809.
std::uint32_t av_canout_buffer_space(av_can_fd_out_buffer* b, std::uint32_t* frames);
// After the owner went: stopped and unconfigured.
void av_canout_buffer_forget(av_can_fd_out_buffer* b);

}  // namespace korva
