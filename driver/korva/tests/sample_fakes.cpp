// The fakes of the sample path.
#include "sample_fakes.h"

#include <stdexcept>

#include "plat/memory.h"

namespace korva_test {

// Gives the sample path its memory, its DMA channel and its roller user without hardware. Code
// under test calls the fakes through their operation tables; the entries turn the pointer they get
// back into the fake and note or count the call. No transfer moves data or ends by itself: the
// test calls complete or report_overflow, which call the bound user back on the calling thread.
LockedBuffer::LockedBuffer(std::uint64_t bytes) {
  address = plat::VirtualAlloc(nullptr, bytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  if (!address || !kos::NT_SUCCESS(korva::t_mem_lock(&mem, reinterpret_cast<std::uint64_t>(address), bytes, false)))
    throw std::runtime_error("cannot lock the test buffer");
}

LockedBuffer::~LockedBuffer() {
  korva::t_mem_unlock(&mem);
  plat::VirtualFree(address, 0, plat::MEM_RELEASE);
}

namespace {

// The cast finds the fake only while channel stays FakeChannel's first member, at offset 0.
FakeChannel* of(korva::t_dma_channel* c) { return reinterpret_cast<FakeChannel*>(c); }

const korva::t_dma_channel_ops kChannelOps = {
    [](korva::t_dma_channel*) {},
    nullptr,
    [](korva::t_dma_channel* c) {
      of(c)->calls.push_back("bytes_available");
      return of(c)->board_bytes;
    },
    [](korva::t_dma_channel* c, std::uint64_t spb, std::uint64_t size, std::uint64_t token) {
      FakeChannel* f = of(c);
      f->calls.push_back("start_session");
      f->samples_per_block = spb;
      f->sample_size = size;
      f->token = token;
    },
    [](korva::t_dma_channel* c) {
      of(c)->calls.push_back("stop_session");
      of(c)->token = 0;
    },
    [](korva::t_dma_channel* c, korva::t_mem*, const korva::t_ring_chunks* r) {
      FakeChannel* f = of(c);
      // Only the first chunk goes into the text, as offset+length: 240 bytes from the ring's start
      // read "start_dma 0+240". The whole description stays in last_dma.
      f->calls.push_back("start_dma " + std::to_string(r->chunk[0].offset) + "+" + std::to_string(r->chunk[0].length));
      f->last_dma = *r;
      f->busy = true;
    },
    [](korva::t_dma_channel* c) {
      of(c)->calls.push_back("stop_dma");
      of(c)->busy = false;
    },
    [](korva::t_dma_channel* c) -> std::uint32_t { return of(c)->busy ? 1 : 0; },
    [](korva::t_dma_channel* c) {
      of(c)->calls.push_back("inject_overflow");
      of(c)->report_overflow();
    },
    [](korva::t_dma_channel* c) { return of(c)->mem_free; },
    [](korva::t_dma_channel* c) { return of(c)->mem_size; },
};

const korva::t_roller_user_ops kUserOps = {
    nullptr,
    nullptr,
    [](korva::t_roller_user* u) { ++static_cast<FakeUser*>(u->owner)->data; },
    [](korva::t_roller_user* u) { ++static_cast<FakeUser*>(u->owner)->overflows; },
};

}  // namespace

FakeChannel::FakeChannel() { channel.ops = &kChannelOps; }

void FakeChannel::report_overflow() {
  if (busy && channel.user) channel.user->ops->buffer_overflow(channel.user, token);
}

void FakeChannel::complete() {
  // busy is neither checked nor cleared here. The user may start the next transfer inside this
  // call, so afterwards calls.back() can already be that new start_dma.
  if (channel.user) channel.user->ops->dma_completed(channel.user, token);
}

FakeUser::FakeUser() {
  user.ops = &kUserOps;
  user.owner = this;
}

}  // namespace korva_test
