// Three host threads on a CAN board's frame ring: a reader at 64 records a
// read, a writer of numbered frames and a configurer, through the exports
// of a library whose board 0 loops channel 0 back and runs its
// acquisition. The host tests run it on the library loaded with dlopen,
// the thread tests in-process under ThreadSanitizer: `Api` is any table of
// the exports' function pointers by their names without the prefix.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "korva_test/first_fault.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace can_ring_race {

struct Outcome {
  std::uint64_t written = 0;
  std::uint64_t read = 0;
  std::uint64_t lost = 0;            // frames missing from the numbered sequence
  std::uint64_t lossesReported = 0;  // reads that answered ERR_STATUS_OVERWRITE
  std::string fault;                 // the first fault a thread found
};

// Runs the three threads until `frames` frames are written and read or
// reported lost. The reader pauses once so that the ring fills past its
// size while the writer goes on.
template <class Api>
Outcome run(const Api& api, std::uint32_t frames) {
  korva_test::FirstFault fault;
  std::atomic<bool> writerDone{false};
  std::atomic<std::uint64_t> writtenCount{0};
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

  std::thread writer([&] {
    constexpr std::uint32_t kBatch = 32;
    std::vector<BOARD_CAN_FRAME> batch(kBatch);
    for (std::uint32_t next = 0; next < frames && !fault.stopped();) {
      const std::uint32_t n = std::min(kBatch, frames - next);
      for (std::uint32_t i = 0; i < n; ++i) {
        batch[i] = BOARD_CAN_FRAME{};
        batch[i].Id = next + i;
        batch[i].Extended = 1;
        batch[i].DataLength = 4;
        std::memcpy(batch[i].Data, &batch[i].Id, 4);
      }
      std::int32_t written = -1;
      const int result = api.WriteCAN(0, batch.data(), static_cast<std::int32_t>(n), &written);
      if (result != ERR_NONE || written != static_cast<std::int32_t>(n)) {
        fault.report("VeMaWriteCAN answered " + std::to_string(result) + " with " + std::to_string(written));
        break;
      }
      next += n;
      writtenCount.store(next);
    }
    writerDone.store(true);
  });

  std::thread configurer([&] {
    char text[256];
    for (int round = 0; !writerDone.load() && !fault.stopped(); ++round) {
      std::int32_t errors = 0;
      const int counter = api.ErrorCntCAN(0, round % 4, &errors);
      const int free = api.FreeFramesCAN(0, 0);
      const int item = api.GetParamStruct_str("BoardId0/CAN1", "StatusMessages", text, sizeof text);
      const int poll = api.SetParam_i32(0, CMD_ASYNC_POLLING_TIME, round % 2 ? 100 : 50);
      if (counter != ERR_NONE || free != ERR_NONE || item != ERR_NONE || poll > ERR_NONE)
        fault.report("configuration answers " + std::to_string(counter) + ", " + std::to_string(free) + ", " +
                     std::to_string(item) + ", " + std::to_string(poll));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  // The reader: frames in order, a gap only where a read reported a loss.
  std::uint32_t expected = 0;
  std::uint64_t gaps = 0;
  bool paused = false;
  int idleAfterWriter = 0;
  std::vector<BOARD_CAN_FD_FRAME_NG> records(64);
  while (!fault.stopped() && std::chrono::steady_clock::now() < deadline) {
    const bool writerFinished = writerDone.load();
    std::int32_t count = -1;
    const int result = api.ReadCANNg(0, records.data(), 64, &count);
    if (result == ERR_STATUS_OVERWRITE) {
      ++outcome.lossesReported;
      continue;
    }
    if (result != ERR_NONE || count < 0 || count > 64) {
      fault.report("VeMaReadCANNg answered " + std::to_string(result) + " with " + std::to_string(count));
      break;
    }
    std::int32_t got = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const BOARD_CAN_FD_FRAME_NG& r = records[static_cast<std::size_t>(i)];
      if (r.Id == 0xFFFFFFFFu) continue;
      ++got;
      if (r.Id < expected) {
        fault.report("frame " + std::to_string(r.Id) + " after frame " + std::to_string(expected - 1));
        break;
      }
      if (r.Id > expected) {
        ++gaps;
        // Each read that lost frames loses one run of them.
        if (outcome.lossesReported < gaps)
          fault.report("frames " + std::to_string(expected) + " to " + std::to_string(r.Id - 1) +
                       " are missing and no read reported a loss");
        outcome.lost += r.Id - expected;
      }
      expected = r.Id + 1;
      ++outcome.read;
    }
    if (!paused && outcome.read > 1000) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (writerFinished && got == 0) {
      if (++idleAfterWriter == 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      idleAfterWriter = 0;
    }
  }
  if (!writerDone.load() || idleAfterWriter < 3) fault.report("the threads did not finish in time");
  writer.join();
  configurer.join();
  outcome.written = writtenCount.load();
  // Frames lost after the last one read.
  if (expected < outcome.written) {
    if (outcome.lossesReported <= gaps) fault.report("the last frames are missing and no read reported a loss");
    outcome.lost += outcome.written - expected;
  }
  outcome.fault = fault.text();
  return outcome;
}

inline void expectAccounted(const Outcome& o) {
  EXPECT_EQ(o.fault, "");
  EXPECT_GT(o.written, 0u);
  EXPECT_EQ(o.written, o.read + o.lost) << o.read << " read, " << o.lost << " lost";
  EXPECT_EQ(o.lost == 0, o.lossesReported == 0) << o.lossesReported << " losses reported";
  ::testing::Test::RecordProperty("frames_lost", static_cast<int>(o.lost));
}

}  // namespace can_ring_race
