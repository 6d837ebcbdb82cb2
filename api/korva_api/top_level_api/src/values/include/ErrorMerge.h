// Combining the result codes of several steps (0 success, positive error,
// negative warning).
#pragma once

#include <cstdint>

// The second result, unless the first is not 0 and the second is 0 or a
// warning: a later error always wins; an earlier error or warning is never
// replaced by a later success or warning.
constexpr int32_t mergeErrorCode(int32_t first, int32_t second) { return (first != 0 && second <= 0) ? first : second; }

// The first error wins, then a later error; among warnings the first stays.
constexpr int32_t mergeErrorCodeKeepFirst(int32_t first, int32_t second) {
  if (first > 0) {
    return first;
  }
  if (second > 0 || first == 0) {
    return second;
  }
  return first;
}
