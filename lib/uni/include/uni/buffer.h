// Byte buffers handed between the EEPROM, TEDS and simulator code (as
// shared pointers): an abstract interface and the owning implementation.
#pragma once
#include <cstddef>
#include <cstdint>

namespace uni {

class Buffer {
 public:
  virtual ~Buffer() = default;

  virtual std::size_t size() const = 0;
  // The first byte (null for an empty buffer), as bytes or as characters.
  virtual std::uint8_t* data() = 0;
  virtual const std::uint8_t* data() const = 0;
  virtual char* chars() = 0;
  virtual const char* chars() const = 0;
  // The address of byte i; throw std::out_of_range "index out of range"
  // unless i < size().
  virtual std::uint8_t* at(std::size_t i) = 0;
  virtual const std::uint8_t* at(std::size_t i) const = 0;
  // The first byte as untyped memory.
  virtual void* raw() = 0;
  virtual const void* raw() const = 0;
  // Byte i as a character, with the same bounds check as at().
  virtual char* charAt(std::size_t i) = 0;
  virtual const char* charAt(std::size_t i) const = 0;
  // Sets every byte to 0.
  virtual void zero() = 0;
};

class ManagedBuffer final : public Buffer {
 public:
  ManagedBuffer() = default;
  ~ManagedBuffer() override { release(); }
  ManagedBuffer(const ManagedBuffer&) = delete;
  ManagedBuffer& operator=(const ManagedBuffer&) = delete;

  // Allocates `size` zero bytes when the buffer holds none and returns size;
  // returns 0 and changes nothing when it already holds bytes or the
  // allocation fails. Call release() first to resize.
  std::size_t allocate(std::size_t size);
  // Frees the bytes; the buffer is empty afterwards.
  void release();

  std::size_t size() const override { return size_; }
  std::uint8_t* data() override { return bytes_; }
  const std::uint8_t* data() const override { return bytes_; }
  char* chars() override { return reinterpret_cast<char*>(bytes_); }
  const char* chars() const override { return reinterpret_cast<const char*>(bytes_); }
  std::uint8_t* at(std::size_t i) override;
  const std::uint8_t* at(std::size_t i) const override;
  void* raw() override { return bytes_; }
  const void* raw() const override { return bytes_; }
  char* charAt(std::size_t i) override { return reinterpret_cast<char*>(at(i)); }
  const char* charAt(std::size_t i) const override { return reinterpret_cast<const char*>(at(i)); }
  void zero() override;

 private:
  std::uint8_t* bytes_ = nullptr;  // owned; null when size_ is 0
  std::size_t size_ = 0;
};

}  // namespace uni
