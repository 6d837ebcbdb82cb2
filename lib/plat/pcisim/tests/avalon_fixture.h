// An Avalon board function in a fresh platform root, host memory its DMA
// engines reach through the machine's IOMMU, and the register sequences a
// driver writes to its FIFOs and engines.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "pcisim/AvalonFifos.h"
#include "pcisim/AvalonMsgdma.h"

namespace pcisim::testing {

// The instance id doubles as a folder name: the flash test finds the board's flash.bin under hw/
// in a folder of exactly this text.
inline const char kAvalonInstance[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&20";
inline const char kAcc43xx[] =
    "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
inline const char kCanFd[] =
    "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

// Page-aligned host memory mapped for the engines, page by page.
struct MappedHost {
  // The buffer is one page longer than the mapping, so an aligned start still leaves `pages` whole
  // pages behind it. bytes must stay declared before memory, whose size is computed from it.
  MappedHost(Iommu& iommu, std::size_t pages) : bytes(pages * Iommu::kPage), memory(bytes + Iommu::kPage) {
    const auto at = reinterpret_cast<std::uintptr_t>(memory.data());
    // The outer remainder keeps an already aligned buffer in place: a start 16 bytes past a
    // boundary moves on by kPage - 16, one on a boundary by 0 and not by a whole page.
    data = memory.data() + (Iommu::kPage - at % Iommu::kPage) % Iommu::kPage;
    std::vector<Iommu::Run> runs;
    EXPECT_TRUE(iommu.map(data, bytes, 32, &runs));
    // A run can span several pages; it is split so that bus[i] is the address of data + i * kPage.
    // Neighbouring entries need not be adjacent on the bus.
    for (const Iommu::Run& r : runs)
      for (std::uint64_t p = 0; p < r.length; p += Iommu::kPage)
        bus.push_back(static_cast<std::uint32_t>(r.busAddress + p));
  }
  std::uint32_t word(std::size_t at) const {
    std::uint32_t v = 0;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  std::size_t bytes;
  std::vector<std::uint8_t> memory;
  std::uint8_t* data;
  std::vector<std::uint32_t> bus;  // of each page
};

class AvalonFixture : public MachineFixture {
 protected:
  ::testing::AssertionResult loadAvalon(const std::string& board = kAcc43xx) {
    writeMachine(boardDevice(kAvalonInstance, board));
    return load();
  }
  std::uint32_t bar(std::uint32_t n, std::uint32_t offset) {
    std::uint32_t value = 0;
    EXPECT_TRUE(function().read32(n, offset, value));
    return value;
  }
  void set(std::uint32_t n, std::uint32_t offset, std::uint32_t value) {
    EXPECT_TRUE(function().write32(n, offset, value));
  }
  std::uint32_t fifoReg(std::uint32_t fifo, std::uint32_t reg) { return bar(2, AvalonFifos::kBase[fifo] + reg); }
  void setFifo(std::uint32_t fifo, std::uint32_t reg, std::uint32_t value) {
    set(2, AvalonFifos::kBase[fifo] + reg, value);
  }
  // The driver's FIFO start: partition, packet size, threshold, start word.
  void startFifo(std::uint32_t fifo, std::uint32_t start, std::uint32_t end, std::uint32_t packet,
                 std::uint32_t threshold = 0, bool output = false) {
    // The driver pointer begins at the partition's start, which leaves the ring empty. Control
    // goes out without the start bit and then with it, so a FIFO that was running is stopped
    // first. A threshold of 128 gives 0x800, then 0x801, or 0x809 for output.
    setFifo(fifo, AvalonFifos::kStartAddress, start);
    setFifo(fifo, AvalonFifos::kEndAddress, end);
    setFifo(fifo, AvalonFifos::kDriverPointer, start);
    setFifo(fifo, AvalonFifos::kPacketSize, packet);
    setFifo(fifo, AvalonFifos::kControl, threshold << 4);
    setFifo(fifo, AvalonFifos::kControl, threshold << 4 | (output ? 9u : 1u));
  }
  std::uint32_t engineReg(std::uint32_t engine, std::uint32_t reg) { return bar(0, AvalonMsgdma::kBase[engine] + reg); }
  void setEngine(std::uint32_t engine, std::uint32_t reg, std::uint32_t value) {
    set(0, AvalonMsgdma::kBase[engine] + reg, value);
  }
  AvalonFunction& avalon() { return *function().avalon(); }
};

// An mSGDMA descriptor at `at` of the host memory.
inline void putMsgdmaDescriptor(MappedHost& host, std::size_t at, std::uint32_t read, std::uint32_t write,
                                std::uint32_t length, std::uint32_t next, std::uint32_t control) {
  // Words 4 and 5, at bytes 16 and 20, start at zero and receive the engine's byte count and
  // status; control with its ownership bit is word 7, at byte 28.
  const std::uint32_t words[8] = {read, write, length, next, 0, 0, 0, control};
  std::memcpy(host.data + at, words, sizeof words);
}

}  // namespace pcisim::testing
