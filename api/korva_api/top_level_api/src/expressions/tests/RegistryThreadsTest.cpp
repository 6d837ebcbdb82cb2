// The registry's first use from several threads at once: one registry is
// built, and every thread reads the same filled tables.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "math_expr/Evaluator.h"
#include "math_expr/FunctionRegistry.h"

namespace {

TEST(FunctionRegistryThreads, ConcurrentFirstUsesShareOneRegistry) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<const math_expr::FunctionRegistry*> seen(kThreads, nullptr);
  std::vector<double> values(kThreads, 0.0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = &math_expr::FunctionRegistry::instance();
      math_expr::Evaluator evaluator(*seen[i]);
      values[i] = evaluator.evaluate("sum(1, 2, 3) * PI / pi", 0);
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(values[i], 6.0);
  }
}

}  // namespace
