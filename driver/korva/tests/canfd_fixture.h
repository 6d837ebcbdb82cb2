// The CAN FD transmitter "canfdout#0" on the Avalon parts' fakes, its
// transmit interrupts through the second PIO on demultiplexer line 7, the
// request helpers of its seven requests and one application ring per
// buffer. Shared by the object tests and the thread test.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "avalon_fixture.h"
#include "korva/av_can_fd_out.h"
#include "korva/av_mm_irq.h"
#include "korva/av_pio.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace korva_test {

using korva::t_ioctl_data;
using Frame = std::array<std::uint32_t, 20>;

constexpr kos::ProcessId kOwner = 1, kOther = 2;
constexpr std::uint32_t kFrames = 4;  // per ring
constexpr std::uint32_t kPio = 0x110;

class CanFdOut : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    korva::KORVA_DEVICE_CONTEXT* ctx = board_.context();
    bars_ = std::make_unique<AvalonBars>(board_);
    demux_ = korva::av_mm_irq_new(ctx->irq, &bars_->powers, &bars_->log, bars_->bar(0), 0);
    pio_ = korva::av_pio_new(ctx->irq, &bars_->powers, &bars_->log, bars_->bar(2), kPio);
    korva::av_mm_irq_register(demux_, 7, &pio_->handler);
    tx_ = korva::av_can_fd_out_new("canfdout#0", bars_->bar(1), pio_, &ctx->session_counter, &ctx->owners, ctx->device,
                                   &bars_->log);
    ctx->requests.ioctl.canfd = &tx_->iface;
    korva::power_resume_all(&bars_->powers);
    owner_ = board_.open(kOwner);
    other_ = board_.open(kOther);
    for (auto*& r : rings_)
      r = static_cast<std::uint8_t*>(
          plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  }
  void TearDown() override {
    board_.close(owner_);  // stops what the owner started
    board_.close(other_);
    board_.context()->requests.ioctl.canfd = nullptr;
    korva::power_suspend_all(&bars_->powers);
    korva::av_can_fd_out_delete(tx_);
    for (korva::t_power* p : {&pio_->power, &demux_->power}) korva::power_unregister(&bars_->powers, p);
    korva::av_pio_delete(pio_);
    korva::av_mm_irq_delete(demux_);
    bars_.reset();
    for (auto* r : rings_) plat::VirtualFree(r, 0, plat::MEM_RELEASE);
  }

  std::uint64_t ring(std::uint32_t buffer) const { return reinterpret_cast<std::uint64_t>(rings_[buffer]); }
  t_ioctl_data send_record(kos::File* file, std::uint32_t code, const t_ioctl_data& record) {
    const BoardFixture::Answer a = board_.request(file, code, record);
    EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
    return a.record;
  }
  std::uint32_t send(kos::File* file, std::uint32_t code, const t_ioctl_data& record) {
    return send_record(file, code, record).result();
  }
  static t_ioctl_data configure_record(std::uint32_t buffer, std::uint64_t address, std::uint32_t size,
                                       std::uint32_t frames) {
    return BoardFixture::record(
        5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), size, frames, buffer});
  }
  std::uint32_t configure(kos::File* file, std::uint32_t buffer, std::uint32_t size = 80) {
    return send(file, korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(buffer, ring(buffer), size, kFrames));
  }
  std::uint32_t op(kos::File* file, std::uint32_t code, std::uint32_t buffer) {
    return send(file, code, BoardFixture::record(5, {buffer}));
  }
  std::uint32_t start(std::uint32_t buffer, kos::File* file = nullptr) {
    return op(file ? file : owner_, korva::KORVA_ASYNC_CAN_TX_START, buffer);
  }
  std::uint32_t commit(std::uint32_t buffer, std::uint32_t count, kos::File* file = nullptr) {
    return send(file ? file : owner_, korva::KORVA_ASYNC_CAN_TX_COMMIT_FRAMES,
                BoardFixture::record(5, {buffer, count}));
  }
  // The frames that fit, or the result code with 1 << 31 when it is not 512.
  std::uint64_t space(std::uint32_t buffer, kos::File* file = nullptr) {
    const t_ioctl_data a = send_record(file ? file : owner_, korva::KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL,
                                       BoardFixture::record(5, {buffer}));
    return a.result() == korva::ApiSuccess ? a.u32(8) : (std::uint64_t{1} << 31 | a.result());
  }
  std::uint64_t write_ptr(std::uint32_t buffer) {
    const t_ioctl_data a =
        send_record(owner_, korva::KORVA_ASYNC_CAN_TX_GET_WRITE_PTR, BoardFixture::record(5, {0, 0, 0, 0, buffer}));
    return a.u64(8);
  }
  // The application writes frame `slot` of a ring: words seed * 100 + i.
  Frame put(std::uint32_t buffer, std::uint32_t slot, std::uint32_t seed) {
    Frame f;
    for (std::uint32_t i = 0; i < 20; ++i) f[i] = seed * 100 + i;
    std::memcpy(rings_[buffer] + 80 * slot, f.data(), 80);
    return f;
  }
  void transmit_interrupt(std::uint32_t buffer) {
    bars_->edge(kPio, 1u << buffer);
    bars_->pend(1u << 7);
    bars_->interrupt();
  }
  std::vector<Frame> sent(std::uint32_t buffer) const {
    std::vector<Frame> out;
    for (const auto& s : bars_->bar1.sent_so_far())
      if (s.buffer == buffer) out.push_back(s.words);
    return out;
  }

  BoardFixture board_;
  std::unique_ptr<AvalonBars> bars_;
  korva::av_mm_irq* demux_ = nullptr;
  korva::av_pio* pio_ = nullptr;
  korva::av_can_fd_out* tx_ = nullptr;
  kos::File* owner_ = nullptr;
  kos::File* other_ = nullptr;
  std::uint8_t* rings_[4] = {};
};

}  // namespace korva_test
