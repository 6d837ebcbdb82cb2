// The byte hash behind every network frame: uni::HashSHA3, the SHA3 of FIPS
// 202 with the frame format's own padding (the domain byte and the final bit
// are absorbed as separate bytes, so data of rate - 1 bytes modulo the rate
// gets one more block), in the widths 256 (the frame digest), 384 and 512.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace uni {

class Hash {
 public:
  // Starts a new digest of the same width.
  virtual void reset() = 0;
  // Passes the bytes in order to addByte.
  virtual void update(const void* data, std::size_t length);
  // Pads and writes the digest.
  virtual void finalize() = 0;
  virtual ~Hash() = default;
  virtual void addByte(std::uint8_t byte) = 0;
  // The digest byte at `position`, 0 at or beyond the digest length.
  virtual std::uint8_t digestByte(std::uint32_t position) const = 0;

  // Copies the digest-length bytes into `buffer` once finalized; writes
  // nothing before.
  void getDigest(void* buffer) const;

  std::int32_t width() const { return width_; }
  std::uint64_t total() const { return total_; }
  bool finalized() const { return finalized_; }
  std::uint32_t digestLength() const { return digestLength_; }

 protected:
  std::int32_t width_ = 0;   // bits
  std::uint64_t total_ = 0;  // bytes passed to update since the last reset
  bool finalized_ = false;
  std::uint32_t digestLength_ = 0;  // bytes
};

class HashSHA3 : public Hash {
 public:
  // Width 256.
  HashSHA3();
  ~HashSHA3() override;

  // 256, 384 or 512: sets the width, resets and answers 0. Any other width
  // answers -5 and changes nothing.
  std::int32_t init(std::int32_t width);
  void reset() override;
  // Absorbs whole lanes at a time where the data allow, with the same result
  // as addByte per byte.
  void update(const void* data, std::size_t length) override;
  void finalize() override;
  void addByte(std::uint8_t byte) override;
  std::uint8_t digestByte(std::uint32_t position) const override;

  // True when finalized and the first digest-length bytes at `expected`
  // equal the digest.
  bool compare(const void* expected) const;

  std::uint32_t rate() const { return rate_; }

  // After finalize, update and addByte change nothing until reset or init:
  // the digest stays the one that was finalized.

 private:
  void absorb(std::uint8_t byte);
  // Eight bytes at a lane border of the block.
  void absorbLane(const std::uint8_t* bytes);
  void permute();

  std::uint64_t absorbed_ = 0;       // bytes absorbed since reset, padding included
  std::uint32_t rate_ = 0;           // bytes per block: 200 - 2 * digest length
  std::uint32_t blockPosition_ = 0;  // absorbed_ modulo rate_
  // Lane i of a block's bytes 8 i to 8 i + 7 (least significant first), in
  // the standard order x + 5 y.
  std::array<std::uint64_t, 25> lanes_{};
  std::array<std::uint8_t, 64> digest_{};
};

}  // namespace uni
