// The process-wide random words every network frame takes its frame id from
// (ISAAC, 32-bit words), and the pool of small ids of the node objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace uni {

// The next word of the process-wide generator; safe from every thread. The
// first call of a process seeds the generator with 32 bytes from the system,
// so that two explorers, or one restarted, draw different frame ids.
std::uint32_t random32();

// Initialises the generator anew: with `seed` (its result is the same for
// the same bytes), or, with a null seed or length 0, as ISAAC does without a
// seed (first word 0x71d71fd2).
void randomSeed(const void* seed, std::size_t length);

// Small positive ids, 1 to N for a multiple N of 64, handed out in order and
// taken back; no lock of its own.
class IdPool {
 public:
  IdPool();

  // The first free id; when it was the last, the next 64 ids become free.
  std::uint32_t acquire();
  // Gives back an id in use; it is handed out again after every id free
  // before it. Any other id is ignored.
  void release(std::uint32_t id);

  // In the order they will be handed out.
  const std::deque<std::uint32_t>& freeIds() const { return free_; }

 private:
  void addBatch();

  static constexpr std::uint32_t kBatch = 64;
  std::deque<std::uint32_t> free_;
  std::vector<std::uint32_t> inUse_;  // oldest first
};

}  // namespace uni
