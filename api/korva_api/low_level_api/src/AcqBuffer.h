// The acquisition DMA rings of a board: page memory from the system, the
// ring objects that hold it (library memory or a window of memory the
// module's driver provides), the frame memory of the asynchronous CAN and
// UART areas, and the set-up that closes, sizes, allocates, hands over,
// opens and starts the two rings of a board.
#pragma once
#include <atomic>
#include <cstdint>

namespace korva {
// Whole page-aligned, page-granular read/write blocks from the system page
// allocator, returned whole.
struct Allocator {
  // Null on failure.
  static void* allocate(std::uint32_t bytes);
  static void deallocate(void* address);
};
}  // namespace korva

// The memory of one asynchronous frame area.
struct DmaFrameMemory {
  void* address = nullptr;
  std::uint32_t frameWords = 0;  // size of one frame in 32-bit words
  std::uint32_t frameCount = 0;
  bool external = false;  // not owned: never freed here

  void clear();
  // Keeps held memory of the same geometry, or external memory; otherwise
  // frees what it holds and allocates words x count x 4 bytes. False when
  // the geometry does not fit 32 bits or the allocation fails (nothing is
  // held then).
  bool allocate(std::uint32_t words, std::uint32_t count);
  void releaseOwned();
  std::uint32_t* end() const;
  bool isAllocated() const { return address != nullptr; }
  std::uint64_t sizeInBytes() const { return std::uint64_t{frameWords} * frameCount * 4u; }
};

class IfAcqBuffer {
 public:
  virtual ~IfAcqBuffer() = default;
  virtual void reset() = 0;
  virtual void* allocate(std::uint32_t bytes) = 0;
  virtual void* release() = 0;
  virtual void releaseIfSizeDiffers(std::uint32_t bytes) = 0;
  virtual void* address() const = 0;
  virtual std::uint32_t size() const = 0;
  virtual std::uint32_t blockCount() const = 0;
  virtual std::uint32_t blockSize() const = 0;
  virtual void setBlockCount(std::uint32_t count) = 0;
  virtual void setBlockSize(std::uint32_t scans) = 0;
};

// A ring in library memory.
class AcqBuffer final : public IfAcqBuffer {
 public:
  AcqBuffer() = default;
  ~AcqBuffer() override;
  AcqBuffer(const AcqBuffer&) = delete;
  AcqBuffer& operator=(const AcqBuffer&) = delete;

  void reset() override;
  // The held memory whatever its size; else new memory (null on failure).
  void* allocate(std::uint32_t bytes) override;
  void* release() override;
  void releaseIfSizeDiffers(std::uint32_t bytes) override;
  void* address() const override { return address_.load(std::memory_order_acquire); }
  std::uint32_t size() const override { return size_; }
  std::uint32_t blockCount() const override { return blockCount_; }
  std::uint32_t blockSize() const override { return blockSize_.load(std::memory_order_relaxed); }
  void setBlockCount(std::uint32_t count) override { blockCount_ = count; }
  void setBlockSize(std::uint32_t scans) override { blockSize_.store(scans, std::memory_order_relaxed); }

 private:
  // Set and cleared by a ring set-up under the API lock; the read loop's
  // polls ask it without the lock whether the ring holds memory.
  std::atomic<void*> address_{nullptr};
  std::uint32_t size_ = 0;
  std::uint32_t blockCount_ = 0;
  // Set under the API lock; a blocking wait for scans reads it without.
  std::atomic<std::uint32_t> blockSize_{0};
};

// A window of memory that the module's driver provides; never allocates.
class MMAPBuffer final : public IfAcqBuffer {
 public:
  MMAPBuffer(std::int32_t ring, std::uint32_t capacity) : ring_(ring), capacity_(capacity) {}
  ~MMAPBuffer() override;

  void reset() override;
  // Null when the bytes exceed the capacity; else records the size.
  void* allocate(std::uint32_t bytes) override;
  void* release() override;
  void releaseIfSizeDiffers(std::uint32_t) override { release(); }
  void* address() const override { return current_.load(std::memory_order_acquire); }
  std::uint32_t size() const override { return size_; }
  std::uint32_t blockCount() const override { return blockCount_; }
  std::uint32_t blockSize() const override { return blockSize_.load(std::memory_order_relaxed); }
  void setBlockCount(std::uint32_t count) override { blockCount_ = count; }
  void setBlockSize(std::uint32_t scans) override { blockSize_.store(scans, std::memory_order_relaxed); }

  std::int32_t ring() const { return ring_; }
  std::uint32_t capacity() const { return capacity_; }
  void* base() const { return base_; }
  // The driver-provided memory; the window starts there.
  void setBase(void* base) {
    base_ = base;
    current_.store(base, std::memory_order_release);
  }

 private:
  std::int32_t ring_;
  // As AcqBuffer's address_.
  std::atomic<void*> current_{nullptr};
  std::uint32_t size_ = 0;
  std::uint32_t blockCount_ = 0;
  // As AcqBuffer's blockSize_.
  std::atomic<std::uint32_t> blockSize_{0};
  void* base_ = nullptr;
  std::uint32_t capacity_;
};

class KorvaBoard;
// The board's acquisition data path update; 100010 without a data path.
int updateAcqDataPath(KorvaBoard& board);

// Largest ring of a Bresk module set up in library memory.
inline constexpr std::uint64_t kBreskRingLimitBytes = 0x5000000u;

// Logs a failed step: the literal message as a debug line, the code's text
// as an error line; returns the code.
int logRingFailure(const char* message, int code);

// Sets up ring `ring` of the board: sizes it from the scan descriptor and
// the ring geometry, allocates it and hands it to the driver. 0, a warning
// of the data path, or 1025, 1792, 1793.
int devInitSelectedDma(int board, int ring);

namespace korva_dma {
// Closes the open rings, sets up both and opens and starts those that hold
// memory. 0, a warning of the set-up, or 773, 1024, 1025, 1792, 1793.
int devInitDma(int board);
// Closes both rings where open and clears their flags.
void devCloseDma(int board);
// Closes the rings whose open flags are set; 773 when a close fails.
int closeOpenRings(int board);
// Opens and starts a ring that holds memory and sets its open flag.
int openAndStartRing(int board, int ring);
}  // namespace korva_dma
