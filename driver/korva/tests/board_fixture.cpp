// The board device of the object tests and its test back end.
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "korva/korva_async_dma.h"
#include "korva/korva_bar.h"
#include "korva/korva_can.h"
#include "korva/korva_i2c.h"
#include "korva/korva_sync_dma.h"
#include "korva/leg_stream_strategy.h"
#include "korva/leg_uart_backend.h"
#include "korva/timer_poll_strategy.h"

namespace korva_test {

// Registers this object as the trace sink for three levels; the destructor detaches whatever sink
// is set without naming this object, so the lifetimes of two collectors must not overlap.
TraceLines::TraceLines() { kos::setTraceSink(this, kos::TRACE_DEBUG | kos::TRACE_WARNING | kos::TRACE_ERROR); }
TraceLines::~TraceLines() { kos::setTraceSink(nullptr, 0); }

// Both lists grow under one lock, so an index from find() also picks the device number of that
// line in devices.
void TraceLines::message(std::uint32_t, std::uint32_t device, const char* text) {
  std::lock_guard lock(mutex_);
  lines.emplace_back(text);
  devices.push_back(device);
}

bool TraceLines::has(const std::string& line) const { return find(line) >= 0; }

// Matches whole lines, not parts of them. The index lets a test check that one line came before
// another; the lock is not taken, so the writers must have finished.
long TraceLines::find(const std::string& line) const {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

std::uint32_t FakeBar0::read32(std::uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t v = memory_.read32(offset);
  // The stuck bits are added only on the way out. The stored CSR stays as it was, so clearing the
  // knob shows the real on bits again.
  return offset == 0 ? v | stuck_on : v;
}

void FakeBar0::write32(std::uint64_t offset, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before it is interpreted, so the list keeps the raw value, with command bits that the
  // register itself does not store.
  writes.emplace_back(offset, value);
  if (offset == 0x104) {
    // Pending 0x5 with 0x4 written leaves 0x1; a plain store would instead raise the written bits.
    memory_.write32(offset, memory_.read32(offset) & ~value);
    return;
  }
  if (offset != 0) {
    memory_.write32(offset, value);
    return;
  }
  // The on bits 0x08 and 0x80 come from the stored CSR, never from the written value. The mask
  // 0xBB strips start, stop and on bits of both engines, and the other bits are stored as written.
  // With 0x80 stored, writing 0x21 starts the low engine and stops the high one, which leaves
  // 0x08.
  std::uint32_t on = memory_.read32(0) & 0x88u;
  std::uint32_t kept = value & ~0xBBu;
  for (std::uint32_t shift : {0u, 4u}) {
    // Start is handled before stop, so a write with both bits of one engine leaves it off.
    for (std::uint32_t bit : {0x1u << shift, 0x2u << shift}) {
      if (!(value & bit)) continue;
      // A command that is not taken stays readable in the CSR and its on bit does not change,
      // which is how a waiting driver sees an engine that ignores it.
      if (untaken & bit) {
        kept |= bit;
        continue;
      }
      if (bit & 0x11u)
        on |= 0x8u << shift;
      else
        on &= ~(0x8u << shift);
    }
  }
  memory_.write32(0, kept | on);
}

std::uint32_t FakeBar1::read32(std::uint64_t offset) {
  if (pcisim::CanSpiMaster::covers(static_cast<std::uint32_t>(offset)))
    return can.read32(static_cast<std::uint32_t>(offset));
  if (offset == korva::BOARD_RESET_REG) {
    const std::uint32_t v = memory_.read32(offset);
    // The read that finds a reset pending still returns the bits as written and clears them only
    // for the next one: after writing 0x1111, the first read gives 0x1111 and the second 0.
    if (reset_pending_) {
      reset_pending_ = false;
      memory_.write32(offset, v & ~korva::BOARD_RESET_BITS);
    }
    return v;
  }
  if (offset == korva::I2C_BRIDGE_DATA_REG) {
    // Register 4 gives the status of the last command and counts the read, register 3 gives the
    // receive knob, and the others return what was last written. The stuck knob replaces the whole
    // status, so the done bit 0x01 never shows.
    if (selected_ == 4) {
      ++status_reads;
      return stuck_0x40 ? 0x40 : status_;
    }
    return selected_ == 3 ? receive : core_[selected_];
  }
  return memory_.read32(offset);
}

void FakeBar1::write32(std::uint64_t offset, std::uint32_t value) {
  if (pcisim::CanSpiMaster::covers(static_cast<std::uint32_t>(offset))) {
    can.write32(static_cast<std::uint32_t>(offset), value);
  } else if (offset == korva::BOARD_RESET_REG) {
    reset_writes.push_back(value);
    reset_pending_ = true;
  } else if (offset == korva::I2C_CTRL_REG) {
    control_writes.push_back(value);
  } else if (offset == korva::I2C_BRIDGE_CMD_REG) {
    bridge_commands.push_back(value);
    // The command word holds the cycle in bits 16 to 18, the core register in bits 8 to 10 and the
    // data in the low byte. Cycle 7 writes the register and cycle 6 selects it for the next data
    // read, so 0x070490 writes 0x90 to register 4. The 3-bit mask keeps the index inside core_.
    const std::uint32_t cycle = (value >> 16) & 7, reg = (value >> 8) & 7;
    if (cycle == 7) core_write(reg, value & 0xFF);
    if (cycle == 6) selected_ = reg;
  }
  // Reached by every branch, not just plain registers: the reset register's read takes its value
  // from this copy.
  memory_.write32(offset, value);
}

void FakeBar1::core_write(std::uint32_t reg, std::uint32_t value) {
  core_[reg] = value;
  if (reg != 4) return;
  // A command ends at once: done, busy until a stop, the acknowledge bit as
  // the knob or the command's own no-acknowledge says.
  const bool stop = value & 0x40;
  // The status is built afresh, so nothing of the previous command remains. Value 0x90 has no stop
  // bit and gives 0x41, or 0xC1 with no_ack set; value 0x68 carries stop, 0x20 and 0x08 and gives
  // 0x81.
  status_ = 0x01;
  if (!stop) status_ |= 0x40;
  if ((value & 0x10) && no_ack) status_ |= 0x80;
  if ((value & 0x20) && (value & 0x08)) status_ |= 0x80;
  if ((value & 0x10) && arbitration_lost) status_ |= 0x20;
}

// Widens each char with a zero high byte, low byte first, which holds for ASCII text. "AB" becomes
// 41 00 42 00 and then four zero bytes.
std::vector<std::uint8_t> utf16(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  for (int i = 0; i < 4; ++i) bytes.push_back(0);  // end of the string and of the list
  return bytes;
}

namespace {

// The back end maker and the post-reset hook are captureless functions, so they reach the knobs
// and counters through this pointer. Only one BoardFixture can exist at a time.
BoardFixture* fixture = nullptr;

// A back end of the objects this driver holds: two BARs, the I2C master,
// the board object with a post-reset hook that counts, the legacy FPGA's
// flash and RAM partition, the synchronous contexts a test asks for over
// fake DMA channels, and on request the frame context "async#0" over a
// fake channel with the CAN back end on BAR 1 and the legacy UART back end.
struct TestBackend {
  // Must stay the first member: of() casts the t_backend pointer the driver holds straight back to
  // the TestBackend.
  korva::t_backend backend;
  korva::t_bar* bars[2];
  korva::t_i2c_front* i2c;
  korva::t_board* board;
  korva::t_post_reset hook;
  korva::t_flash* flash;
  korva::t_ram_partition* ram;
  korva::t_sync_ctx* sync[2];
  korva::t_async_ctx* async[2];
  korva::t_can_backend* can;
  korva::t_async_backend* uart;
};

TestBackend* of(korva::t_backend* b) { return reinterpret_cast<TestBackend*>(b); }

// The entries fill the operations table by position, so their order must follow the declaration of
// t_backend_ops.
const korva::t_backend_ops kOps = {
    [](korva::t_backend* b) {
      TestBackend* t = of(b);
      // The frame context was built on the CAN and UART back ends, so it goes before them.
      korva::t_async_dma_delete(t->async[0]);
      for (korva::t_async_backend* backend : {korva::t_can_backend_base(t->can), t->uart}) {
        backend->ops->destroy(backend);
        backend->ops->del(backend);
      }
      // Reverse order of construction: the board uses the I2C master and BAR 1, and the I2C master
      // uses BAR 1.
      korva::t_board_delete(t->board);
      korva::t_i2c_delete(t->i2c);
      korva::t_bar_delete(t->bars[0]);
      korva::t_bar_delete(t->bars[1]);
      korva::t_flash_unsupported_delete(t->flash);
      korva::t_ram_partition_unsupported_delete(t->ram);
      for (korva::t_sync_ctx* sync : t->sync) korva::t_sync_dma_delete(sync);
      delete t;
    },
    nullptr,
    [](korva::t_backend* b, std::uint32_t* n) -> korva::t_bar* const* {
      *n = 2;
      return of(b)->bars;
    },
    [](korva::t_backend* b) { return of(b)->i2c; },
    [](korva::t_backend* b) { return of(b)->board; },
    [](korva::t_backend* b) { return of(b)->flash; },
    [](korva::t_backend* b) -> korva::t_sync_ctx* const* { return of(b)->sync; },
    [](korva::t_backend* b) -> korva::t_async_ctx* const* { return of(b)->async; },
    [](korva::t_backend*) -> korva::t_canfd_tx* { return nullptr; },
    [](korva::t_backend* b) { return &of(b)->hook; },
    [](korva::t_backend* b) { return of(b)->ram; },
    [](korva::t_backend*, std::uint32_t* n) -> const korva::t_open_register* {
      *n = 0;
      return nullptr;
    },
};

korva::t_backend* make_backend(const korva::t_backend_args* args) {
  // The braces zero the struct, so contexts a test did not ask for stay null in sync and async.
  auto* t = new TestBackend{};
  t->backend.ops = &kOps;
  t->bars[0] = korva::t_bar_new(args->device, args->powers, args->log, 0);
  t->bars[1] = korva::t_bar_new(args->device, args->powers, args->log, 1);
  t->hook.after_reset = [](korva::t_post_reset*) { ++fixture->post_resets; };
  t->i2c = korva::t_i2c_new(args->powers, args->log, t->bars[1]);
  t->board = korva::t_board_new(args->powers, args->log, t->bars[1], t->i2c, &t->hook, args->owners);
  t->flash = korva::t_flash_unsupported_new(args->log);
  t->ram = korva::t_ram_partition_unsupported_new(args->log);
  static const char* const names[2] = {"sync", "sync#1"};
  // The knobs are read while the driver builds the back end, so a test must set them before that.
  // Counts above two still give two contexts, as the names and channels end there.
  for (int i = 0; i < fixture->sync_contexts && i < 2; ++i) {
    korva::t_dma_channel* channel = &fixture->sync_channels[i].channel;
    korva::t_dma_strategy* strategy =
        fixture->sync_polls
            ? korva::timer_poll_strategy_new(names[i], channel, korva::POLL_DEFAULT_MS, args->device, args->log)
            : korva::leg_stream_strategy_new(names[i], channel, args->log);
    t->sync[i] = korva::t_sync_dma_new(names[i], strategy, channel, args->session_counter, args->owners, args->device,
                                       args->log);
  }
  t->can = korva::t_can_backend_new(t->bars[1], args->log);
  t->uart = korva::leg_uart_backend_new(t->bars[1], args->log);
  // The CAN and UART back ends exist even without the frame context, so the delete operation can
  // destroy both unconditionally.
  if (fixture->with_async_context)
    t->async[0] = korva::t_async_dma_new("async#0", &fixture->async_channel.channel, t->can, t->uart,
                                         args->session_counter, args->owners, args->device, args->log);
  return &t->backend;
}

constexpr std::uint64_t kBar0 = 0xD0000000, kBar1 = 0xD1000000;

}  // namespace

BoardFixture::BoardFixture(const std::string& id) : hardware_id(utf16(id)) {
  fixture = this;
  // Points into the hardware_id member, whose vector must not change while the properties are in
  // use.
  properties.hardwareIds = hardware_id.data();
  properties.hardwareIdsBytes = hardware_id.size();
  properties.hasBusNumber = true;
  properties.busNumber = 0x1203;
  properties.hasAddress = true;
  properties.address = 5u << 16 | 1u;
  // An I/O port range between the two memory BARs: BAR 1 is the second
  // memory resource, not the second resource.
  descriptors_ = {{kos::ResourceType::Memory, kBar0, 0x1000},
                  {kos::ResourceType::Port, 0xE000, 0x100},
                  {kos::ResourceType::Memory, kBar1, 0x10000},
                  {kos::ResourceType::Interrupt, 11, 0}};
  // Also points into a member vector; start() hands this list to prepareHardware, so descriptors_
  // must keep its storage.
  resources_ = {descriptors_.data(), static_cast<std::uint32_t>(descriptors_.size())};
  kos::registerIoSpace(kBar0, 0x1000, &bar0);
  kos::registerIoSpace(kBar1, 0x10000, &bar1);
  object_ = kos::createDriverObject("korva");
  korva::korva_driver_entry(object_);
  korva::korva_set_backend_maker(korva::FPGA_LEGACY, make_backend);
  korva::korva_set_backend_maker(korva::FPGA_AVALON, nullptr);
}

// Files close first and the device stops before it is removed. The fakes are unregistered after
// the driver object is gone, since driver code may reach the BARs until then. A test that called
// stop() itself has cleared started_, so the device is not stopped twice.
BoardFixture::~BoardFixture() {
  for (kos::File* f : files_) kos::closeFile(f);
  if (started_) stop();
  // Busy waits under a spin lock past the manual clock's budget fail the
  // test that made them.
  EXPECT_EQ(clock.lockHoldBreaches(), 0u) << "the longest hold busy-waited " << clock.longestLockHoldUs() << " us";
  for (kos::Device* d : devices_) kos::removeDevice(d);
  kos::deleteDriverObject(object_);
  korva::korva_set_backend_maker(korva::FPGA_LEGACY, nullptr);
  kos::unregisterIoSpace(kBar0);
  kos::unregisterIoSpace(kBar1);
  fixture = nullptr;
}

// The status is handed out on failure too. Only a device that was really made is remembered, and
// device() returns the latest one.
bool BoardFixture::add(kos::NTSTATUS* status) {
  kos::Device* d = nullptr;
  const kos::NTSTATUS s = kos::addDevice(object_, properties, &d);
  if (status) *status = s;
  if (d) devices_.push_back(d);
  return d != nullptr;
}

// Failures throw, because a gtest assertion in a helper would return only from the helper and let
// the test go on. started_ is set after the last step succeeded.
void BoardFixture::start() {
  if (!add()) throw std::runtime_error("device add failed");
  if (kos::prepareHardware(device(), &resources_) != kos::STATUS_SUCCESS)
    throw std::runtime_error("prepare hardware failed");
  if (kos::d0Entry(device()) != kos::STATUS_SUCCESS) throw std::runtime_error("D0 entry failed");
  started_ = true;
}

void BoardFixture::stop() {
  kos::d0Exit(device());
  kos::releaseHardware(device());
  started_ = false;
}

kos::File* BoardFixture::open(kos::ProcessId process) {
  // The file is created in the scope of the given process, and request() later enters the scope of
  // the file's own process.
  kos::ProcessScope scope(process);
  kos::File* f = nullptr;
  if (kos::createFile(device(), &f) != kos::STATUS_SUCCESS) return nullptr;
  files_.push_back(f);
  return f;
}

void BoardFixture::close(kos::File* file) {
  // The file must come from open() and still be open, as erasing the end iterator is undefined.
  // Forgetting it here keeps the destructor from closing it again.
  files_.erase(std::find(files_.begin(), files_.end(), file));
  kos::closeFile(file);
}

BoardFixture::Answer BoardFixture::request(kos::File* file, std::uint32_t code, const korva::t_ioctl_data& record) {
  Answer a{};
  // The 0xEE fill lets a test tell bytes the driver wrote from bytes it left alone.
  std::memset(&a.record, 0xEE, sizeof a.record);
  kos::ProcessScope scope(kos::fileProcess(file));
  a.status = kos::deviceIoControl(file, code, &record, sizeof record, &a.record, sizeof a.record, &a.returned);
  return a;
}

// The type goes to offset 4 and the words follow from offset 8, with everything else zero:
// record(15, {0, id}) puts 0 at 8 and id at 12.
korva::t_ioctl_data BoardFixture::record(std::uint32_t data_type, std::initializer_list<std::uint32_t> words) {
  korva::t_ioctl_data r{};
  r.set_u32(4, data_type);
  unsigned offset = 8;
  for (std::uint32_t w : words) {
    r.set_u32(offset, w);
    offset += 4;
  }
  return r;
}

}  // namespace korva_test
