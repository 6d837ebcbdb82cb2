// Fakes behind the operation tables of the sample path: a locked buffer of
// the application, a DMA channel that records what it is asked, a roller
// user that counts its notifications.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "korva/korva_common.h"
#include "korva/korva_roller.h"

namespace korva_test {

// Application memory locked as the contexts lock it.
class LockedBuffer {
 public:
  explicit LockedBuffer(std::uint64_t bytes);
  ~LockedBuffer();
  LockedBuffer(const LockedBuffer&) = delete;
  LockedBuffer& operator=(const LockedBuffer&) = delete;
  korva::t_mem mem;
  void* address = nullptr;
};

class FakeChannel {
 public:
  FakeChannel();
  korva::t_dma_channel channel;  // first: the table's object
  korva::t_dma_completion* user = nullptr;
  std::uint64_t board_bytes = 0;  // what bytes_available answers
  std::uint64_t mem_free = 0, mem_size = 0;
  std::uint64_t token = 0;
  std::uint64_t samples_per_block = 0, sample_size = 0;
  std::vector<std::string> calls;
  korva::t_ring_chunks last_dma;
  bool busy = false;
  // What the channel does with inject_overflow: report it to its user,
  // with the session's token, while a transfer is in progress.
  void report_overflow();
  void complete();  // the transfer in progress ended: tell the user
};

class FakeUser {
 public:
  FakeUser();
  korva::t_roller_user user;
  int data = 0;
  int overflows = 0;
};

}  // namespace korva_test
