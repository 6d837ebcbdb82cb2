// The device framework: names, security and interface of added devices,
// the choice of the back end, the BAR mapping at prepare hardware, and the
// file callbacks with the handle count per process.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"

namespace {

using korva_test::BoardFixture;

TEST(KorvaDevice, DevicesAreNumberedInTheOrderTheyAreAdded) {
  BoardFixture board;
  ASSERT_TRUE(board.add());
  EXPECT_STREQ(kos::deviceName(board.device()), "\\Device\\korva0");
  EXPECT_STREQ(kos::deviceSymbolicLink(board.device()), "\\DosDevices\\korva0");
  EXPECT_STREQ(kos::deviceSddl(board.device()), "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GRGW;;;WD)(A;;GR;;;RC)");
  EXPECT_STREQ(kos::deviceInterface(board.device(), 0), "{24AA3542-2869-483C-B362-48F44D907AEC}");
  EXPECT_EQ(kos::deviceType(board.device()), 0x22u);
  EXPECT_FALSE(kos::deviceExclusive(board.device()));
  EXPECT_TRUE(board.trace.has("device init: device name is \"korva0\""));
  EXPECT_TRUE(board.trace.has("instantiating legacy"));
  ASSERT_TRUE(board.add());
  EXPECT_STREQ(kos::deviceName(board.device()), "\\Device\\korva1");
  EXPECT_STREQ(kos::deviceSymbolicLink(board.device()), "\\DosDevices\\korva1");
  EXPECT_EQ(board.trace.devices.back(), 1u);
}

struct Refusal {
  const char* name;
  const char* hardware_id;
  const char* lines[2];
};

class KorvaDeviceRefused : public testing::TestWithParam<Refusal> {};

TEST_P(KorvaDeviceRefused, DoesNotAddTheDevice) {
  BoardFixture board(GetParam().hardware_id);
  const std::size_t pool = kos::poolOutstanding(korva::KORVA_POOL_TAG);
  kos::NTSTATUS status = kos::STATUS_SUCCESS;
  EXPECT_FALSE(board.add(&status));
  EXPECT_FALSE(kos::NT_SUCCESS(status));
  for (const char* line : GetParam().lines) EXPECT_TRUE(board.trace.has(line)) << line;
  EXPECT_EQ(kos::poolOutstanding(korva::KORVA_POOL_TAG), pool);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, KorvaDeviceRefused,
    testing::Values(Refusal{"UnknownDevice",
                            "PCI\\VEN_1172&DEV_0DE5",
                            {"Unknown vendor/device IDs: 1172/de5", "cannot determine PCI device type"}},
                    Refusal{"Unparsable",
                            "PCI\\VEN_11720&DEV_0006",
                            {"string too long to fit in uint16", "cannot determine device's PCI IDs"}},
                    // The Avalon back end is chosen but not built here.
                    Refusal{"Avalon",
                            "pci\\ven_1172&dev_0de6",
                            {"instantiating avalon", "back end not built in this driver: avalon"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KorvaDevice, PreparesEveryObjectAndMapsBar1FromTheSecondMemoryResource) {
  BoardFixture board;
  board.start();
  korva::t_ioctl& ioctl = board.context()->requests.ioctl;
  ASSERT_EQ(ioctl.bar_count, 2u);
  EXPECT_EQ(korva::t_bar_length(ioctl.bars[0]), 0x1000u);
  EXPECT_EQ(korva::t_bar_length(ioctl.bars[1]), 0x10000u);
  EXPECT_TRUE(board.trace.has("BAR1: found as resource 1, len 65536"));
  // The board object reset the board while it was prepared.
  EXPECT_EQ(board.bar1.reset_writes, (std::vector<std::uint32_t>{0x1111}));
  EXPECT_EQ(board.post_resets, 1u);
  EXPECT_TRUE(board.trace.has("5 power objects ..."));
  const long irq = board.trace.find("  t_irq"), bar = board.trace.find("  t_bar");
  EXPECT_TRUE(irq >= 0 && irq < bar);
  board.stop();
  EXPECT_EQ(board.context()->device->resources, nullptr);
  EXPECT_EQ(ioctl.bars[1]->mapped, 0u);
}

TEST(KorvaDevice, ABarRegisterIsReadWithinItsLengthOnly) {
  BoardFixture board;
  board.start();
  korva::t_bar* bar = board.context()->requests.ioctl.bars[1];
  board.bar1.write32(0xFFFC, 0xCAFE);
  std::uint32_t v = 0;
  EXPECT_TRUE(korva::t_bar_read32(bar, 0xFFFC, &v));
  EXPECT_EQ(v, 0xCAFEu);
  EXPECT_FALSE(korva::t_bar_read32(bar, 0x10000, &v));
  std::uint8_t buffer[32];
  EXPECT_FALSE(korva::t_bar_read(bar, 0xFFF0, buffer, 32));
  EXPECT_TRUE(board.trace.has("BAR1: read: range: 65520(offset)+32(size)>65536(barsize)"));
  EXPECT_TRUE(korva::t_bar_read(bar, 0xFFFC, buffer, 4));
  EXPECT_EQ(buffer[1], 0xCA);
}

TEST(KorvaDevice, D0ExitSucceedsEvenWhenAnObjectCannotSuspend) {
  BoardFixture board;
  board.start();
  static const korva::t_power_ops ops = {
      nullptr, nullptr, nullptr, nullptr, [](korva::t_power*) { return kos::STATUS_UNSUCCESSFUL; }, nullptr};
  korva::t_power refusing;
  refusing.ops = &ops;
  refusing.name = "refusing";
  korva::power_register(&board.context()->powers, &refusing);
  EXPECT_EQ(kos::d0Exit(board.device()), kos::STATUS_SUCCESS);
  EXPECT_TRUE(board.trace.has("power: cannot suspend object \"refusing\""));
  EXPECT_EQ(kos::d0Entry(board.device()), kos::STATUS_SUCCESS);
  // Unlink it again before the fixture stops the device.
  board.context()->powers.last = refusing.prev;
  refusing.prev->next = nullptr;
  --board.context()->powers.count;
}

struct Gone {
  korva::t_owner owner;
  int calls = 0;
};

TEST(KorvaDevice, AProcessKeepsItsContextsUntilItsLastHandleCloses) {
  BoardFixture board;
  board.start();
  Gone context;
  static const korva::t_owner_ops ops = {nullptr, nullptr, [](korva::t_owner* o) {
                                           reinterpret_cast<Gone*>(o)->calls++;
                                           korva::owner_release(o);
                                         }};
  context.owner.ops = &ops;
  korva::owner_registry_add(&board.context()->owners, &context.owner);
  kos::File* first = board.open(7);
  kos::File* second = board.open(7);
  kos::File* other = board.open(8);
  {
    kos::ProcessScope p(7);
    ASSERT_TRUE(korva::owner_claim_or_check(&context.owner));
  }
  EXPECT_EQ(board.context()->requests.ioctl.board->open_count.load(), 3);
  board.close(other);
  board.close(first);
  EXPECT_EQ(context.calls, 0);  // process 7 still has a handle
  board.close(second);
  EXPECT_EQ(context.calls, 1);
  EXPECT_FALSE(korva::owner_registry_any_owned(&board.context()->owners));
  EXPECT_EQ(board.context()->requests.ioctl.board->open_count.load(), 0);
  korva::owner_registry_remove(&board.context()->owners, &context.owner);
}

}  // namespace
