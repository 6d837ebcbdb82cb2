// A host's reader thread beside its control thread: the reader polls the
// scans waiting of board 0's ring (0x0025) and frees what it found, while
// the control thread starts the acquisition, waits until the reader found
// scans and stops it again, `cycles` times. The host tests run it on the
// library loaded with dlopen, the thread tests in-process under
// ThreadSanitizer: `Api` is any table of the exports' function pointers by
// their names without the prefix. The board's ring is built before.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "vmpxi_api_codes.h"

namespace poll_stop_race {

// How a poll beside the starts and stops may answer, as on the simulated
// board: success only for the scans waiting (with the ring's scans or
// none), and for a free of what a poll found success or that the ring no
// longer holds them.
template <class Api>
void expectPollsAnswerAsOnTheSimulatedBoard(const Api& api, int cycles) {
  std::atomic<bool> done{false};
  std::atomic<int> scansSeen{0};
  std::map<int, int> waiting, freed;  // answer -> how often; the reader's own
  std::thread reader([&] {
    while (!done.load()) {
      int32_t scans = -1;
      const int answer = api.GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans);
      ++waiting[answer];
      if (answer == ERR_NONE && scans > 0) {
        scansSeen.fetch_add(1);
        ++freed[api.SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, scans)];
      }
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int cycle = 0;
  for (; cycle < cycles && std::chrono::steady_clock::now() < deadline; ++cycle) {
    const int seen = scansSeen.load();
    if (api.SetParam_i32(0, CMD_START_ACQUISITION, 0) > ERR_NONE) break;
    // The stop meets a ring that the reader uses.
    while (scansSeen.load() == seen && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (api.SetParam_i32(0, CMD_STOP_ACQUISITION, 0) > ERR_NONE) break;
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(cycle, cycles);
  std::string answers;
  for (const auto& [answer, n] : waiting) answers += " " + std::to_string(answer) + " x" + std::to_string(n);
  EXPECT_EQ(waiting.size(), 1u) << "scans waiting answered" << answers;
  EXPECT_GT(waiting[ERR_NONE], 0) << answers;
  for (const auto& [answer, n] : freed)
    EXPECT_TRUE(answer == ERR_NONE || answer == ERR_BUFFER_EXCEED_FREE_POS || answer == ERR_BUFFER_NO_AVAIL_DATA)
        << "a free of what the poll found answered " << answer << " (" << n << " times)";
}

}  // namespace poll_stop_race
