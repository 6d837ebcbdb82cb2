// The legacy back end on a simulated 1172:0006 function: its BARs mapped
// through the kernel services over the PCI simulation, as the device host
// maps them, so every register the driver touches is the simulator's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_results.h"
#include "korva/leg_hw_builder.h"
#include "korva_test/plat_root.h"
#include "kos/dma.h"
#include "pcisim/AcqSource.h"
#include "pcisim/PciMachine.h"
#include "plat/devices.h"
#include "plat/memory.h"
#include "sim_function.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

constexpr char kInstance[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
constexpr char kBoard[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

class LegacyBackend : public korva_test::SimFunctionFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    load(driverFunction(kInstance, "0x50000", kBoard) +
             "<device instance='PCI\\VEN_1172&amp;DEV_0DE6\\4&amp;2&amp;0&amp;10'/>",
         korva::FPGA_LEGACY, korva::leg_hw_builder_new);
  }
};

TEST_F(LegacyBackend, StartsWithItsPowerObjectsInConstructionOrder) {
  start();
  EXPECT_TRUE(trace.has("instantiating legacy"));
  const long dump = trace.find("7 power objects ...");
  ASSERT_GE(dump, 0);
  std::vector<std::string> names;
  for (std::size_t i = dump + 1; i < trace.lines.size() && names.size() < 7; ++i)
    if (trace.lines[i].rfind("    ", 0) != 0) names.push_back(trace.lines[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"  t_irq", "  t_bar", "  t_bar", "  t_i2c_wb", "  t_board",
                                             "  leg_csr_mgr", "  leg_irq_dispatch"}));
  // The CSR manager's preparation ran after the board's reset, and its
  // resume stopped both engines without touching the rest.
  EXPECT_EQ(reg(0, 0x000), 0x300u);
  EXPECT_EQ(function().board()->resetCount(), 1u);
}

TEST_F(LegacyBackend, BarGetReadsTheRegisterModel) {
  start();
  for (std::uint32_t offset : {0x00u, 0x04u, 0x0Cu}) {
    SCOPED_TRACE(offset);
    const t_ioctl_data a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, offset}));
    EXPECT_EQ(a.result(), korva::ApiSuccess);
    EXPECT_EQ(a.u32(16), reg(1, offset));
  }
  // Register 0x00 is the entry's base model, not an empty register.
  EXPECT_EQ(reg(1, 0x00), 0x02000001u);
}

TEST_F(LegacyBackend, BoardResetResetsTheFpgaAndStopsBothEngines) {
  start();
  // Something the reset must take away: interrupts enabled.
  ASSERT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {0, 0x100, 0x80000013})).result(), korva::ApiSuccess);
  bars[0]->writes.clear();
  bars[1]->writes.clear();
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).result(), korva::ApiSuccess);
  EXPECT_EQ(bars[1]->writes, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x08, 0x1111}}));
  EXPECT_EQ(reg(1, 0x08), 0u);
  EXPECT_EQ(function().board()->resetCount(), 2u);
  // Both engines' reset pulses around the CSR as it stood, the engine
  // reset, a stop of each engine, then CSR and interrupt enable cleared.
  EXPECT_EQ(bars[0]->writes, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x000, 0x10300},
                                                                                   {0x000, 0x300},
                                                                                   {0x000, 0x20300},
                                                                                   {0x000, 0x300},
                                                                                   {0x208, 1},
                                                                                   {0x000, 0x2},
                                                                                   {0x000, 0x20},
                                                                                   {0x000, 0},
                                                                                   {0x100, 0}}));
  EXPECT_EQ(reg(0, 0x100), 0u);

  // A second handle refuses the reset and leaves the board alone.
  open(2);
  bars[0]->writes.clear();
  bars[1]->writes.clear();
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).result(), korva::ApiDeviceInUse);
  EXPECT_TRUE(bars[0]->writes.empty());
  EXPECT_TRUE(bars[1]->writes.empty());
}

// Engine interrupts a raw register request enabled are no broken state of
// the driver: releasing the hardware clears them instead of failing the
// machine.
TEST_F(LegacyBackend, EngineInterruptsEnabledByARawWriteAreClearedAtRelease) {
  start();
  ASSERT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {0, 0x100, 0x13})).result(), korva::ApiSuccess);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  started = false;
  EXPECT_EQ(reg(0, 0x100), 0u);
}

// Of the contexts only "sync" and "async#0" exist: the second entry of
// each table is empty on this board.
TEST_F(LegacyBackend, FlashRamPartitionAndMissingContextsAreRefused) {
  start();
  void* buffer = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(buffer);
  const t_ioctl_data flash = BoardFixture::record(
      12, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 0, 256});
  struct Case {
    std::uint32_t code;
    t_ioctl_data record;
    std::uint32_t result;
    const char* line;
  } cases[] = {
      {korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, flash, korva::ApiUnsupportedFunction,
       "not supported: write firmware flash (offset 0, size 256)"},
      {korva::KORVA_AVALON_READ_FIRMWARE_FLASH, flash, korva::ApiUnsupportedFunction,
       "not supported: read firmware flash (offset 0, size 256)"},
      {korva::KORVA_AVALON_SET_RAM_PARTITION, BoardFixture::record(17, {0, 0, 100}), korva::ApiUnsupportedFunction,
       "not supported: set RAM partition (fifo 0, start 0, end 100)"},
      {korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {1}), korva::ApiDmaChannelUnavailable,
       nullptr},
      {korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {1}), korva::ApiDmaChannelUnavailable, nullptr},
      {korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {1}), korva::ApiDmaChannelUnavailable,
       "ioctl: no async channel at #1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korva::ioctl_name(c.code));
    std::memset(buffer, 0xA5, 4096);
    EXPECT_EQ(send(c.code, c.record).result(), c.result);
    if (c.line) {
      EXPECT_TRUE(trace.has(c.line));
    }
    EXPECT_EQ(static_cast<std::uint8_t*>(buffer)[0], 0xA5);  // nothing read into the caller's memory
  }
  plat::VirtualFree(buffer, 0, plat::MEM_RELEASE);
}

// The frame context "async#0" drives the board's CAN controllers: a raw
// register read reaches the simulated MCP2515 behind BAR 1's SPI master.
TEST_F(LegacyBackend, TheFrameContextReachesTheCanControllers) {
  start();
  ASSERT_EQ(send(korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {1, 0})).result(), korva::ApiSuccess);
  const t_ioctl_data read = send(korva::KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, BoardFixture::record(5, {0, 0x0E, 0}));
  EXPECT_EQ(read.result(), korva::ApiSuccess);
  EXPECT_EQ(read.u32(8), 0x80u);  // CANSTAT after power-on: configuration mode
}

// An engine that does not take its stop bit keeps the device out of D0
// with the status that says so; the other engine is still stopped.
TEST_F(LegacyBackend, AnEngineThatDoesNotStopFailsTheResume) {
  struct Case {
    std::uint32_t stuck;
    const char* line;
    std::uint32_t other_stop;
  } cases[] = {
      {0x02, "CSR: stop DMA#0: stop-bit did not clear", 0x20},
      {0x20, "CSR: stop DMA#1: stop-bit did not clear", 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bars[0]->stuck_at_0 = c.stuck;
    trace.lines.clear();
    ASSERT_EQ(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
    bars[0]->writes.clear();  // the board reset's stops are not the resume's
    EXPECT_EQ(kos::d0Entry(device), korva::LEG_CSR_STUCK);
    EXPECT_TRUE(trace.has(c.line));
    EXPECT_TRUE(trace.has("probe device: CSR bits don't move"));
    EXPECT_TRUE(trace.has("power: cannot resume object \"leg_csr_mgr\""));
    bool other_stopped = false;
    for (const auto& w : bars[0]->writes) other_stopped |= w.first == 0 && (w.second & c.other_stop);
    EXPECT_TRUE(other_stopped);
    kos::releaseHardware(device);
    kos::removeDevice(device);
    device = nullptr;
  }
}

// The Avalon function of the same machine is told apart by its IDs; its
// back end is not part of this driver, so its device does not start, and
// the legacy one is never built for it.
TEST_F(LegacyBackend, AnAvalonFunctionDoesNotStartWithoutItsBackEnd) {
  describe(machine.at(1));
  EXPECT_NE(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
  EXPECT_EQ(device, nullptr);
  const long avalon = trace.find("instantiating avalon");
  ASSERT_GE(avalon, 0);
  EXPECT_GT(trace.find("back end not built in this driver: avalon"), avalon);
  EXPECT_FALSE(trace.has("instantiating legacy"));
}

// Every allocation of device add fails once in turn: the device does not
// start, the line names the back end's object that could not be made, and
// nothing stays allocated.
TEST_F(LegacyBackend, AFailedConstructionStepLeavesNothingBehind) {
  const std::vector<std::string> failed = failedConstructionSteps("legacy");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(failed, (std::vector<std::string>{"leg_hw_builder", "BAR#0", "BAR#1", "leg_reset", "t_i2c_wb", "t_board",
                                              "flash", "RAM partition", "leg_csr_mgr", "leg_irq_dispatch",
                                              "DMA channel 0", "DMA channel 1", "leg_stream_strategy", "sync",
                                              "leg_uart_backend", "t_can_backend", "async#0"}));
  // The device that finally started works.
  ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
  started = true;
  EXPECT_EQ(send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0x0C})).u32(16), reg(1, 0x0C));
}

// The sample path end to end: the sync context's requests start a session,
// the function's engine writes the FIFO's bytes through the IOMMU into the
// ring, its completion interrupts chain the blocks, and the reader sees
// whole blocks of scans.
TEST_F(LegacyBackend, FifoBytesReachTheRingThroughTheSyncContext) {
  machine.iommu().setFragmentation(2);  // a block of 24000 bytes is several elements
  start();
  kos::setDeviceDmaBus(device, &bus);
  function().interrupt().connect([this] { kos::raiseInterrupt(device); });
  constexpr std::uint32_t kScan = 24, kBlock = 1000, kBlocks = 4, kBlockBytes = kScan * kBlock;
  void* ring =
      plat::VirtualAlloc(nullptr, kBlocks * kBlockBytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(ring);
  kos::File* file = open(1);
  auto avail = [&] {
    // Each completion's work item programs the next block, whose bytes may
    // already wait and complete it at once: wait until nothing moves.
    for (int i = 0; i < 8; ++i) kos::waitInterruptsHandled(device);
    const t_ioctl_data a = send(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {0}), file);
    EXPECT_EQ(a.result(), korva::ApiSuccess);
    return a.u32(12);
  };
  ASSERT_EQ(send(korva::KORVA_SYNC_DMA_BUFFER_INIT,
                 BoardFixture::record(3, {static_cast<std::uint32_t>(address),
                                          static_cast<std::uint32_t>(address >> 32), kScan, kBlock, kBlocks, 0}),
                 file)
                .result(),
            korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
  EXPECT_EQ(reg(0, 0x100), 0x80000013u);
  EXPECT_EQ(reg(0, 0x000) & 0x08u, 0x08u);  // engine 0 runs on the first block

  std::vector<std::uint8_t> bytes(kBlocks * kBlockBytes + kBlockBytes / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
  // Two blocks and a half: two complete, the third is being written.
  ASSERT_EQ(function().pushFifo(0, bytes.data(), 2 * kBlockBytes + kBlockBytes / 2), 2 * kBlockBytes + kBlockBytes / 2);
  EXPECT_EQ(avail(), 2 * kBlock);
  EXPECT_EQ(std::memcmp(ring, bytes.data(), 2 * kBlockBytes), 0);
  EXPECT_EQ(reg(0, 0x024), 0u);  // the engine took the rest into the third block
  // The reader frees a block; the third completes and the fourth starts.
  EXPECT_EQ(send(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, BoardFixture::record(4, {0, kBlock}), file).result(),
            korva::ApiSuccess);
  std::size_t pushed = 2 * kBlockBytes + kBlockBytes / 2;
  ASSERT_EQ(function().pushFifo(0, bytes.data() + pushed, kBlockBytes), kBlockBytes);
  pushed += kBlockBytes;
  EXPECT_EQ(avail(), 2 * kBlock);
  EXPECT_EQ(
      std::memcmp(static_cast<std::uint8_t*>(ring) + 2 * kBlockBytes, bytes.data() + 2 * kBlockBytes, kBlockBytes), 0);
  // The fourth block and the wrap into the freed first one.
  ASSERT_EQ(function().pushFifo(0, bytes.data() + pushed, bytes.size() - pushed), bytes.size() - pushed);
  EXPECT_EQ(avail(), 3 * kBlock);
  EXPECT_EQ(
      std::memcmp(static_cast<std::uint8_t*>(ring) + 3 * kBlockBytes, bytes.data() + 3 * kBlockBytes, kBlockBytes), 0);
  EXPECT_EQ(std::memcmp(ring, bytes.data() + 4 * kBlockBytes, kBlockBytes / 2), 0);
  EXPECT_EQ(function().board()->dma().busFaults(), 0u);

  EXPECT_EQ(send(korva::KORVA_SYNC_FINISH_ACQ_STOP, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
  EXPECT_EQ(reg(0, 0x100), 0u);
  EXPECT_EQ(reg(0, 0x000) & 0x88u, 0u);
  EXPECT_EQ(kos::lastFatal().code, 0u);
  kos::closeFile(file);
  files.clear();
  plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
}

// The function acquires on its own: the registers a host's update and
// start write (converters, clock, acquisition enable) go through the
// driver's BAR requests, and as the machine's clock runs the simulator's
// scans reach the ring through the engine, whole blocks at the programmed
// rate; clearing the enable halts them.
TEST_F(LegacyBackend, TheBoardsOwnAcquisitionFillsTheRingOnTheMachineClock) {
  start();
  kos::setDeviceDmaBus(device, &bus);
  function().interrupt().connect([this] { kos::raiseInterrupt(device); });
  // Channels 0 and 1 at 24 bits: 8 bytes a scan; 10000 scans/s.
  constexpr std::uint32_t kScan = 8, kBlock = 1000, kBlocks = 4, kBlockBytes = kScan * kBlock;
  const std::pair<std::uint32_t, std::uint32_t> update[] = {{0x8C, 0x03}, {0x68, 20000 - 1}, {0x144, 0}};
  void* ring =
      plat::VirtualAlloc(nullptr, kBlocks * kBlockBytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(ring);
  kos::File* file = open(1);
  auto avail = [&] {
    for (int i = 0; i < 8; ++i) kos::waitInterruptsHandled(device);
    const t_ioctl_data a = send(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {0}), file);
    EXPECT_EQ(a.result(), korva::ApiSuccess);
    return a.u32(12);
  };
  auto setBar1 = [&](std::uint32_t offset, std::uint32_t value) {
    EXPECT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {1, offset, value}), file).result(),
              korva::ApiSuccess);
  };
  for (const auto& [offset, value] : update) setBar1(offset, value);
  ASSERT_EQ(send(korva::KORVA_SYNC_DMA_BUFFER_INIT,
                 BoardFixture::record(3, {static_cast<std::uint32_t>(address),
                                          static_cast<std::uint32_t>(address >> 32), kScan, kBlock, kBlocks, 0}),
                 file)
                .result(),
            korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
  setBar1(0x7C, reg(1, 0x7C) | 0x100);
  EXPECT_EQ((reg(1, 0x7C) >> 24) & 7, 3u);

  // 0.25 s in steps of 1 ms, as the device host runs the clock: 2500 scans,
  // two whole blocks and half the third.
  for (int ms = 0; ms < 250; ++ms) machine.advance(1000000);
  EXPECT_EQ(avail(), 2 * kBlock);
  // The same stream from a source of its own over the same registers.
  pcisim::AcqSource reference(1, 8);
  std::map<std::uint32_t, std::uint32_t> image(std::begin(update), std::end(update));
  ASSERT_TRUE(reference.start([&](std::uint32_t offset) { return image.count(offset) ? image[offset] : 0u; }));
  std::vector<std::uint8_t> expected;
  reference.runUntil(250000000,
                     [&](const std::uint8_t* data, std::size_t n) { expected.insert(expected.end(), data, data + n); });
  ASSERT_EQ(expected.size(), 2500u * kScan);
  EXPECT_EQ(std::memcmp(ring, expected.data(), 2 * kBlockBytes), 0);

  // The reader frees a block; the stream goes on into it.
  EXPECT_EQ(send(korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, BoardFixture::record(4, {0, kBlock}), file).result(),
            korva::ApiSuccess);
  for (int ms = 0; ms < 100; ++ms) machine.advance(1000000);
  EXPECT_EQ(avail(), 2 * kBlock);  // blocks 2 and 3; 500 scans into the fourth
  reference.runUntil(350000000,
                     [&](const std::uint8_t* data, std::size_t n) { expected.insert(expected.end(), data, data + n); });
  // 3500 scans by now: the third block and half the fourth are written.
  ASSERT_EQ(expected.size(), 3500u * kScan);
  EXPECT_EQ(std::memcmp(static_cast<std::uint8_t*>(ring) + 2 * kBlockBytes, expected.data() + 2 * kBlockBytes,
                        expected.size() - 2 * kBlockBytes),
            0);

  setBar1(0x7C, reg(1, 0x7C) & ~0x100u);
  EXPECT_EQ((reg(1, 0x7C) >> 24) & 7, 0u);
  for (int ms = 0; ms < 200; ++ms) machine.advance(1000000);
  EXPECT_EQ(avail(), 2 * kBlock);
  EXPECT_EQ(reg(0, 0x024), 0u);
  EXPECT_EQ(function().board()->dma().busFaults(), 0u);

  EXPECT_EQ(send(korva::KORVA_SYNC_FINISH_ACQ_STOP, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
  EXPECT_EQ(kos::lastFatal().code, 0u);
  kos::closeFile(file);
  files.clear();
  plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
}

// The IOMMU's fragmentation reaches the driver's lists for real: pages on
// their own make a block of 1 MiB too fragmented for 128 elements (the
// transfer object backs off and moves it in halves), pages together make
// elements the descriptor table splits at 65532 bytes.
TEST_F(LegacyBackend, BlocksMoveHoweverTheBusFragmentsThem) {
  start();
  kos::setDeviceDmaBus(device, &bus);
  function().interrupt().connect([this] { kos::raiseInterrupt(device); });
  kos::File* file = open(1);
  struct Case {
    std::uint32_t fragmentation, scan, block;
    bool backs_off;
    bool splits;
  } cases[] = {
      {2, 24, 1000, false, false},
      {1, 32, 32768, true, false},
      {64, 32, 8192, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragmentation);
    trace.lines.clear();
    machine.iommu().setFragmentation(c.fragmentation);
    const std::uint32_t block_bytes = c.scan * c.block;
    void* ring =
        plat::VirtualAlloc(nullptr, 4 * block_bytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
    const auto address = reinterpret_cast<std::uint64_t>(ring);
    ASSERT_EQ(send(korva::KORVA_SYNC_DMA_BUFFER_INIT,
                   BoardFixture::record(3, {static_cast<std::uint32_t>(address),
                                            static_cast<std::uint32_t>(address >> 32), c.scan, c.block, 4, 0}),
                   file)
                  .result(),
              korva::ApiSuccess);
    ASSERT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
    std::vector<std::uint8_t> bytes(2 * block_bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
    bool split = false;
    for (std::uint32_t i = 0; i < 128; ++i) split |= (reg(0, 0x400 + 8 * i + 4) & 0xFFFF) == 65532;
    // As an acquisition delivers them: in pieces, the driver keeping up.
    for (std::size_t at = 0; at < bytes.size(); at += 0x40000) {
      const std::size_t n = std::min<std::size_t>(0x40000, bytes.size() - at);
      ASSERT_EQ(function().pushFifo(0, bytes.data() + at, n), n);
      for (int i = 0; i < 8; ++i) kos::waitInterruptsHandled(device);
    }
    const t_ioctl_data a = send(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {0}), file);
    EXPECT_EQ(a.result(), korva::ApiSuccess);
    EXPECT_EQ(a.u32(12), 2 * c.block);
    EXPECT_EQ(std::memcmp(ring, bytes.data(), bytes.size()), 0);
    bool backed_off = false;
    for (const std::string& line : trace.lines)
      backed_off |= line.rfind("DMA/leg(busy-xfer): WdfDmaTransactionInitialize(): backing off", 0) == 0;
    EXPECT_EQ(backed_off, c.backs_off);
    EXPECT_EQ(split, c.splits);
    EXPECT_EQ(send(korva::KORVA_SYNC_FINISH_ACQ_STOP, BoardFixture::record(16, {0}), file).result(), korva::ApiSuccess);
    plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
  }
  EXPECT_EQ(function().board()->dma().busFaults(), 0u);
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

// A board that does not answer fails its device, not the machine: the
// stuck CSR keeps it out of D0 with the status that says so; an engine
// whose on bit stays set after the board's reset does the same and marks
// the device failed.
TEST_F(LegacyBackend, ABoardThatDoesNotAnswerIsNotStarted) {
  struct Case {
    bool csr_stuck;
    std::uint32_t stuck_on;
    std::vector<const char*> lines;
  } cases[] = {
      {true, 0, {"CSR: stop DMA#0: stop-bit did not clear", "CSR: stop DMA#1: stop-bit did not clear"}},
      {false,
       0x08,
       {"board reset: DMA#0 stays on", "CSR: init dma: #0 still on after reset?",
        "CSR: stop DMA#0: on-bit did not clear",
        "device failed: a DMA engine stays on after the board reset; its requests answer 513 from now on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    function().withBoard([&](pcisim::BoardModel* b) { b->dma().setKnobs({c.csr_stuck, 1 << 20}); });
    bars[0]->stuck_at_0 = c.stuck_on;
    trace.lines.clear();
    ASSERT_EQ(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
    EXPECT_EQ(kos::d0Entry(device), korva::LEG_CSR_STUCK);
    EXPECT_FALSE(kos::deviceWorking(device));
    for (const char* line : c.lines) EXPECT_TRUE(trace.has(line)) << line;
    EXPECT_TRUE(trace.has("probe device: CSR bits don't move"));
    EXPECT_EQ(kos::lastFatal().code, 0u);
    kos::releaseHardware(device);
    kos::removeDevice(device);
    device = nullptr;
  }
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

}  // namespace
