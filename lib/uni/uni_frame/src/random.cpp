// ISAAC, as Bob Jenkins published it, behind one process-wide lock; and the
// id pool.
#include "uni/random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "plat/system.h"

namespace uni {
namespace {

constexpr std::size_t kWords = 256;
constexpr std::size_t kSeedChunk = kWords * sizeof(std::uint32_t);
constexpr std::uint32_t kGoldenRatio = 0x9e3779b9;
constexpr std::size_t kSystemSeedBytes = 32;

using Mixing = std::array<std::uint32_t, 8>;

// The published mix, laid out as published.
void mix(Mixing& m) {
  auto& [a, b, c, d, e, f, g, h] = m;
  // clang-format off
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
  // clang-format on
}

class Isaac {
 public:
  void seed(const void* seed, std::size_t length) {
    aa_ = bb_ = cc_ = 0;
    Mixing m;
    m.fill(kGoldenRatio);
    for (int i = 0; i < 4; ++i) mix(m);
    if (seed == nullptr || length == 0) {
      for (std::size_t i = 0; i < kWords; i += 8) {
        mix(m);
        std::copy(m.begin(), m.end(), state_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    } else {
      // Nothing of an earlier run may leak into a seeded sequence: the
      // result block starts at zero, and each chunk is copied over its start.
      results_.fill(0);
      const auto* bytes = static_cast<const std::uint8_t*>(seed);
      for (std::size_t start = 0; start < length; start += kSeedChunk) {
        std::memcpy(results_.data(), bytes + start, std::min(kSeedChunk, length - start));
        seedingPass(m, results_);
        seedingPass(m, state_);
      }
    }
    generate();
    count_ = kWords;
  }

  std::uint32_t next() {
    if (count_ == 0) {
      generate();
      count_ = kWords;
    }
    return results_[--count_];
  }

 private:
  void seedingPass(Mixing& m, const std::array<std::uint32_t, kWords>& words) {
    for (std::size_t i = 0; i < kWords; i += 8) {
      for (std::size_t j = 0; j < 8; ++j) m[j] += words[i + j];
      mix(m);
      std::copy(m.begin(), m.end(), state_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void generate() {
    bb_ += ++cc_;
    for (std::size_t i = 0; i < kWords; ++i) {
      const std::uint32_t x = state_[i];
      switch (i % 4) {
        case 0:
          aa_ ^= aa_ << 13;
          break;
        case 1:
          aa_ ^= aa_ >> 6;
          break;
        case 2:
          aa_ ^= aa_ << 2;
          break;
        default:
          aa_ ^= aa_ >> 16;
          break;
      }
      aa_ += state_[(i + kWords / 2) % kWords];
      const std::uint32_t y = state_[(x >> 2) % kWords] + aa_ + bb_;
      state_[i] = y;
      bb_ = state_[(y >> 10) % kWords] + x;
      results_[i] = bb_;
    }
  }

  std::array<std::uint32_t, kWords> state_{};
  std::array<std::uint32_t, kWords> results_{};
  std::uint32_t aa_ = 0;
  std::uint32_t bb_ = 0;
  std::uint32_t cc_ = 0;
  std::size_t count_ = 0;  // result words not yet handed out
};

// Guards the generator and whether it was seeded.
std::mutex& generatorLock() {
  static std::mutex lock;
  return lock;
}
Isaac generator;
bool seeded = false;

void seedLocked(const void* seed, std::size_t length) {
  generator.seed(seed, length);
  seeded = true;
}

}  // namespace

std::uint32_t random32() {
  std::lock_guard lock(generatorLock());
  if (!seeded) {
    std::array<std::uint8_t, kSystemSeedBytes> fromSystem;
    // Without the system's bytes every process would repeat one sequence,
    // and a late answer to an old frame id would match a new request.
    if (!plat::systemRandomBytes(fromSystem.data(), fromSystem.size()))
      throw std::runtime_error("The system gives no random bytes to seed the frame ids with.");
    seedLocked(fromSystem.data(), fromSystem.size());
  }
  return generator.next();
}

void randomSeed(const void* seed, std::size_t length) {
  std::lock_guard lock(generatorLock());
  seedLocked(seed, length);
}

IdPool::IdPool() { addBatch(); }

void IdPool::addBatch() {
  const auto first = static_cast<std::uint32_t>(inUse_.size()) + 1;
  for (std::uint32_t id = first; id < first + kBatch; ++id) free_.push_back(id);
}

std::uint32_t IdPool::acquire() {
  const std::uint32_t id = free_.front();
  free_.pop_front();
  inUse_.push_back(id);
  if (free_.empty()) addBatch();
  return id;
}

void IdPool::release(std::uint32_t id) {
  const auto found = std::find(inUse_.begin(), inUse_.end(), id);
  if (found == inUse_.end()) return;
  inUse_.erase(found);
  free_.push_back(id);
}

}  // namespace uni
