// The Avalon back end on a simulated 1172:0DE4 function: its power
// objects in the order the passes rely on, the interrupt sources' lines
// and the rings its resume places in board memory, an output FIFO's
// channel turned around at resume, construction failures that leave
// nothing behind, and the firmware flash and the CAN FD transmitter
// through the device's requests on the FPGA's own registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CanFDFrame.h"
#include "board_fixture.h"
#include "korva/av_dma_channel.h"
#include "korva/av_hw_builder.h"
#include "korva/korva_async_dma.h"
#include "korva/korva_results.h"
#include "korva/korva_sync_dma.h"
#include "korva/timer_poll_strategy.h"
#include "pcisim/AvalonFunction.h"
#include "plat/memory.h"
#include "sim_function.h"
#include "vmpxi_api.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

constexpr char kAvalonInstance[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&20";
// A 43XX_ACC entry and the CAN FD board's.
constexpr char kAcc43xx[] =
    "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
constexpr char kCanFd[] =
    "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

// The four data channels in the builder's order, their FIFO blocks and
// default partitions.
struct Channel {
  const char* name;
  std::uint32_t fifo;
  std::uint32_t start, end;
};
constexpr Channel kChannels[4] = {{"sync#0", 0x00, 0x0, 0xFFE0000},
                                  {"sync#1", 0x60, 0x10000000, 0x20000000},
                                  {"async#0", 0x20, 0xFFE0000, 0xFFF0000},
                                  {"async#1", 0x40, 0xFFF0000, 0x10000000}};

class AvalonBackend : public korva_test::SimFunctionFixture {
 protected:
  void SetUp() override { PlatRootFixture::SetUp(); }
  void load(const std::string& board = kAcc43xx) {
    SimFunctionFixture::load(driverFunction(kAvalonInstance, "0x40000", board), korva::FPGA_AVALON,
                             korva::av_hw_builder_new);
  }
  void start_on_the_machine() {
    start();
    function().interrupt().connect([this] { kos::raiseInterrupt(device); });
  }
  korva::KORVA_DEVICE_CONTEXT* context() { return korva::korva_device_context(device); }
  pcisim::AvalonFunction& avalon() { return *function().avalon(); }
  // The channel behind each context, in the builder's order.
  korva::av_dma_channel* channel(std::uint32_t n) {
    korva::t_dma_channel* c =
        n < 2 ? context()->sync[n]->channel
              : reinterpret_cast<korva::timer_poll_strategy*>(context()->async[n - 2]->strategy)->channel;
    return reinterpret_cast<korva::av_dma_channel*>(c);
  }
  korva::t_roller& roller(std::uint32_t n) {
    return n < 2 ? context()->sync[n]->roller : context()->async[n - 2]->roller;
  }
};

TEST_F(AvalonBackend, StartsWithItsPowerObjectsInOrderItsSourcesLinesEnabledAndTheRingsPlaced) {
  load();
  start_on_the_machine();
  EXPECT_TRUE(trace.has("instantiating avalon"));
  const long dump = trace.find("15 power objects ...");
  ASSERT_GE(dump, 0);
  std::vector<std::string> names;
  for (std::size_t i = dump + 1; i < trace.lines.size() && names.size() < 15; ++i)
    if (trace.lines[i].rfind("    ", 0) != 0) names.push_back(trace.lines[i]);
  // The BARs are mapped before the builder places the rings, and BAR 2
  // before the proxies read the FIFOs' status.
  EXPECT_EQ(names, (std::vector<std::string>{"  t_irq", "  t_bar", "  t_bar", "  t_bar", "  t_bar", "  av_hw_builder",
                                             "  t_i2c_wb", "  t_board", "  av_mm_irq", "  av_dmactrlr_proxy[0]",
                                             "  av_dmactrlr_proxy[1]", "  av_dmactrlr_proxy[2]",
                                             "  av_dmactrlr_proxy[3]", "  av_pio", "  av_pio"}));
  EXPECT_EQ(context()->requests.ioctl.bar_count, 4u);
  // Lines 2 to 7: the four engines and the two PIOs.
  EXPECT_EQ(reg(0, 0x50), 0xFCu);
  EXPECT_EQ(reg(2, 0x108), 0xFFFFu);
  EXPECT_EQ(reg(2, 0x118), 0xFFFFu);
  for (const Channel& c : kChannels) {
    EXPECT_EQ(reg(2, c.fifo + 0x10), c.start) << c.name;
    EXPECT_EQ(reg(2, c.fifo + 0x14), c.end) << c.name;
  }
}

TEST_F(AvalonBackend, AFifoThatRunsHostToBoardTurnsItsChannelAroundAtResumeAndNothingTurnsItBack) {
  load();
  pcisim::AvalonFifos::Knobs knobs;
  knobs.outputs = (1u << 1) | (1u << 3);  // sync#1 and async#1
  avalon().fifos().setKnobs(knobs);
  start_on_the_machine();
  const auto directions = [&] {
    std::vector<std::uint32_t> d;
    for (std::uint32_t n = 0; n < 4; ++n) {
      korva::av_dma_channel* c = channel(n);
      d.push_back(c->fifo->mode << 3 | c->xfer->direction << 2 | roller(n).direction << 1 |
                  roller(n).strategy->direction);
    }
    return d;
  };
  EXPECT_EQ(directions(), (std::vector<std::uint32_t>{0x0, 0xF, 0x0, 0xF}));
  // The FIFO reports input again at the next resume: its channel stays as
  // it was.
  avalon().fifos().setKnobs({});
  ASSERT_EQ(kos::d0Exit(device), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
  EXPECT_EQ(directions(), (std::vector<std::uint32_t>{0x0, 0xF, 0x0, 0xF}));
}

// Every allocation of device add fails once in turn: the device does not
// start, the line names the back end's object that could not be made, and
// nothing stays allocated.
TEST_F(AvalonBackend, AFailedConstructionStepLeavesNothingBehind) {
  load();
  const std::vector<std::string> failed = failedConstructionSteps("avalon");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(failed, (std::vector<std::string>{"av_hw_builder",
                                              "BAR#0",
                                              "BAR#1",
                                              "BAR#2",
                                              "BAR#3",
                                              "t_i2c_wb",
                                              "t_board",
                                              "av_firmware_flash",
                                              "av_mm_irq",
                                              "PIO#0",
                                              "PIO#1",
                                              "sync#0",
                                              "sync#1",
                                              "async#0",
                                              "async#1",
                                              "canfdout#0",
                                              "av_dma_strategy_mm",
                                              "sync#0",
                                              "av_dma_strategy_mm",
                                              "sync#1",
                                              "av_uart_backend",
                                              "t_can_backend",
                                              "async#0",
                                              "async#1"}));
  // The device that finally started works.
  kos::setDeviceDmaBus(device, &bus);
  ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
  started = true;
  EXPECT_EQ(send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0x00})).u32(16), reg(1, 0x00));
}

}  // namespace

namespace {

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The firmware flash requests on the function's BAR 3: an image crossing a
// sector, at an odd offset, lands in flash.bin and reads back equal; a
// range past BAR 3 answers 769 and the file keeps every byte.
TEST_F(AvalonBackend, FlashRequestsReachTheFlashFileAndARangePastBar3WritesNothing) {
  load();
  start_on_the_machine();
  constexpr std::uint32_t kOffset = 0xFFF1, kSize = 70001;
  auto* user = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 1 << 17, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  std::vector<std::uint8_t> image(kSize);
  for (std::uint32_t i = 0; i < kSize; ++i) image[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  std::memcpy(user, image.data(), kSize);
  const auto flash = [&](std::uint32_t code, std::uint32_t offset, std::uint32_t size) {
    const auto address = reinterpret_cast<std::uint64_t>(user);
    return send(code, BoardFixture::record(12, {static_cast<std::uint32_t>(address),
                                                static_cast<std::uint32_t>(address >> 32), offset, size}))
        .result();
  };
  ASSERT_EQ(flash(korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, kOffset, kSize), korva::ApiSuccess);
  std::memset(user, 0, kSize);
  ASSERT_EQ(flash(korva::KORVA_AVALON_READ_FIRMWARE_FLASH, kOffset, kSize), korva::ApiSuccess);
  EXPECT_EQ(std::memcmp(user, image.data(), kSize), 0);
  const std::filesystem::path file = avalon().flash().file();
  std::vector<std::uint8_t> before = file_bytes(file);
  ASSERT_EQ(before.size(), pcisim::AvalonFlash::kSize);
  std::vector<std::uint8_t> expected(pcisim::AvalonFlash::kSize, 0xFF);
  std::copy(image.begin(), image.end(), expected.begin() + kOffset);
  EXPECT_TRUE(before == expected);

  // BAR 3 is 32 MiB: the flash, its registers, then nothing.
  const std::uint32_t bar3 = function().barLength(3);
  for (std::uint32_t offset : {bar3 - 0x10, bar3, 0u - 0x10}) {
    SCOPED_TRACE(offset);
    std::memset(user, 0, 0x20);
    EXPECT_EQ(flash(korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, offset, 0x20), korva::ApiMemoryError);
    EXPECT_EQ(flash(korva::KORVA_AVALON_READ_FIRMWARE_FLASH, offset, 0x20), korva::ApiMemoryError);
  }
  // A write that starts in the flash and ends past the BAR: nothing of its
  // beginning is written either (zeros would clear the erased bytes).
  const std::uint32_t late = pcisim::AvalonFlash::kSize - 0x10, huge = bar3 - late + 1;
  auto* zeros = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, huge, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  const auto address = reinterpret_cast<std::uint64_t>(zeros);
  EXPECT_EQ(send(korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH,
                 BoardFixture::record(
                     12, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), late, huge}))
                .result(),
            korva::ApiMemoryError);
  plat::VirtualFree(zeros, 0, plat::MEM_RELEASE);
  ASSERT_EQ(flash(korva::KORVA_AVALON_READ_FIRMWARE_FLASH, 0, 4), korva::ApiSuccess);  // the flash writes its file
  EXPECT_TRUE(file_bytes(file) == before);
  plat::VirtualFree(user, 0, plat::MEM_RELEASE);
}

}  // namespace

namespace {

// The CAN FD transmitter end to end on the function: three frames the
// application commits to transmit buffer 0 while the buffer is busy go one
// per transmit interrupt, and with the core acknowledging its own frames
// each comes back through the frame context "async#0" as the record the
// library decodes.
TEST_F(AvalonBackend, CanFdFramesCommittedToATransmitBufferComeBackThroughAsync0InLoopBack) {
  load(kCanFd);
  start_on_the_machine();
  ASSERT_TRUE(function().write32(1, pcisim::AvalonCanFdTx::kBase + pcisim::AvalonCanFdTx::kCoreMode,
                                 pcisim::AvalonCanFdTx::kSelfAcknowledge));
  constexpr std::uint32_t kRecords = 16, kTxFrames = 4;
  auto* rx = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 80 * kRecords, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  auto* tx = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 80 * kTxFrames, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  const auto lo = [](const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uint64_t>(p)); };
  const auto hi = [](const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uint64_t>(p) >> 32); };
  ASSERT_EQ(
      send(korva::KORVA_ASYNC_CONFIGURE_MEMORY, BoardFixture::record(5, {lo(rx), hi(rx), 80, kRecords, 0})).result(),
      korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0})).result(), korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, BoardFixture::record(5, {lo(tx), hi(tx), 80, kTxFrames, 0}))
                .result(),
            korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_ASYNC_CAN_TX_START, BoardFixture::record(5, {0})).result(), korva::ApiSuccess);

  std::vector<BOARD_CAN_FD_FRAME> frames(4);
  for (std::uint32_t n = 0; n < frames.size(); ++n) {
    BOARD_CAN_FD_FRAME& f = frames[n];
    f.Id = 0x120 + n;
    f.Extended = n == 2;
    f.Flags = n % 2 ? BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_BIT_RATE_SWITCH : 0;
    f.DataLength = n % 2 ? 12 + 52 * (n / 2) : 8;  // 8, 12, 8, 64
    for (std::uint32_t i = 0; i < f.DataLength; ++i) f.Data[i] = static_cast<std::uint8_t>(n * 16 + i);
  }
  const auto commit = [&](std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t n = first; n < first + count; ++n) {
      const can::CanFDRawFrame raw = can::encodeCanFDFrame(frames[n]);
      std::memcpy(tx + 80 * (n % kTxFrames), raw.data(), raw.size());
    }
    return send(korva::KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, BoardFixture::record(5, {0, count})).result();
  };
  const auto sent = [&] { return avalon().canFdTx()->framesSent(0); };
  // The first goes at once; the buffer is busy with it while three more
  // are committed, and each transmit interrupt hands the next over.
  ASSERT_EQ(commit(0, 1), korva::ApiSuccess);
  ASSERT_EQ(commit(1, 3), korva::ApiSuccess);
  for (std::uint64_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(sent(), n - 1);
    machine.advance(pcisim::AvalonCanFdTx::kFrameNs);
    kos::waitInterruptsHandled(device);
    EXPECT_EQ(sent(), n);
  }
  // The frame context's poll finds the four records.
  std::uint32_t count = 0;
  for (int polls = 0; polls < 20 && count < 4; ++polls) {
    machine.advance(1000000);
    clock.advanceUs(100000);
    kos::waitInterruptsHandled(device);
    const t_ioctl_data a = send(korva::KORVA_ASYNC_POLL_FRAMES, BoardFixture::record(14, {0}));
    ASSERT_EQ(a.result(), korva::ApiSuccess);
    count = a.u32(24);
  }
  ASSERT_EQ(count, 4u);
  for (std::uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const can::DecodedCanFDFrame got = can::decodeCanFDFrame(rx + 80 * n);
    EXPECT_EQ(got.id, frames[n].Id);
    EXPECT_EQ(got.extended, frames[n].Extended != 0);
    EXPECT_EQ(got.flags, frames[n].Flags);
    EXPECT_EQ(got.length, frames[n].DataLength);
    EXPECT_EQ(std::memcmp(got.data, frames[n].Data, frames[n].DataLength), 0);
  }
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_TX_STOP, BoardFixture::record(5, {0})).result(), korva::ApiSuccess);
  // The owner's last handle ends the frame context's session.
  for (kos::File* file : files) kos::closeFile(file);
  files.clear();
  plat::VirtualFree(rx, 0, plat::MEM_RELEASE);
  plat::VirtualFree(tx, 0, plat::MEM_RELEASE);
}

}  // namespace
