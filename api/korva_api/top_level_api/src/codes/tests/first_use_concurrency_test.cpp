// Both lookups answer correctly when several threads make the process's
// first lookups at the same moment (this program makes no lookup before).
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"

namespace {

TEST(CodeLookups, ThreadsAtFirstUseAllGetCorrectAnswers) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Half the threads begin with the result codes, half with the commands.
      for (int round = 0; round < 2; ++round) {
        if ((round + t) % 2 == 0) {
          if (std::strcmp(getErrorConstantText(-151914), "WARNING_DI_CONTINUOUS_OUTPUT_ADJUSTED ((151910 + ADJUSTED))"))
            ++wrong;
          if (std::strcmp(getErrorConstantText(INT_MIN), "ERROR_NOT_KNOWN")) ++wrong;
          for (const auto& e : resultCodeTable())
            if (getErrorConstantText(e.code) != e.text) ++wrong;
        } else {
          if (getCommandName(0x0001) != "CMD_OPEN_BOARD") ++wrong;
          if (getCommandName(0x00100502) != "UNKNOWN COMMAND (0x00100502)") ++wrong;
          for (const auto& e : commandNameTable())
            if (getCommandName(e.word) != e.name) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
