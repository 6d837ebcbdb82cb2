// A DMA channel's completion user for the tests: every call it receives,
// 'c' for a completion and 'o' for an overflow, with the session token.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "korva/korva_roller.h"

namespace korva_test {

using CompletionCallList = std::vector<std::pair<char, std::uint64_t>>;

struct CompletionCalls {
  CompletionCalls() {
    user.ops = &kOps;
    user.owner = this;
  }
  CompletionCalls(const CompletionCalls&) = delete;
  CompletionCalls& operator=(const CompletionCalls&) = delete;
  korva::t_dma_completion user;
  CompletionCallList calls;
  static void record(korva::t_dma_completion* c, char kind, std::uint64_t token) {
    static_cast<CompletionCalls*>(c->owner)->calls.emplace_back(kind, token);
  }
  static inline const korva::t_dma_completion_ops kOps = {
      nullptr, nullptr, [](korva::t_dma_completion* c, std::uint64_t t) { record(c, 'c', t); },
      [](korva::t_dma_completion* c, std::uint64_t t) { record(c, 'o', t); }};
};

}  // namespace korva_test
