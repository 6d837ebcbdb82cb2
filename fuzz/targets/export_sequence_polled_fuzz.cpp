// The export sequences of export_sequence_fuzz with a host's reader thread
// beside them: while the sequence runs, a second thread polls ring 0 (the
// scans waiting, freed when there are, the read position, the ring's
// ends), as a host's
// acquisition thread does without waiting for the other thread's requests;
// it is joined before the input ends. The sequence may stop and start the
// driver under the reader (runExportSequence's restarts), which then polls
// a board that is gone until the new start has it again. Requests that
// name host files or paths are not sent.
//
// Speed: about 20 inputs a second on one core in the fuzz build (without
// libFuzzer's entropic schedule, as export_sequence_fuzz). The floor is the
// restart: a stop and a start of the library on both opened boards takes
// about 165 ms under the sanitizers, and most inputs of more than a few
// requests hold one (one at most); the reader shares the core besides. An
// input averages 80 ms.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "FuzzLibrary.h"
#include "FuzzSequence.h"
#include "vmpxi_api_codes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary(korva_fuzz::FuzzBoards::Opened4130Lv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::atomic<bool> done{false};
  std::thread poller([&done] {
    while (!done.load(std::memory_order_relaxed)) {
      std::int32_t waiting = 0;
      std::int64_t position = 0, start = 0, end = 0;
      if (VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) == 0 && waiting > 0)
        VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
      VeMaGetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position);
      VeMaGetParam_i64(0, CMD_BUFFER_START_POINTER, &start);
      VeMaGetParam_i64(0, CMD_BUFFER_END_POINTER, &end);
      std::this_thread::yield();
    }
  });
  korva_fuzz::runExportSequence(data, size, true);
  done.store(true, std::memory_order_relaxed);
  poller.join();
  return 0;
}
