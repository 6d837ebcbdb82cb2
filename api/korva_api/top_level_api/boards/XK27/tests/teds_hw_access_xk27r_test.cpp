// The connector block's TEDS access against the simulated XK27R block: the
// name that chooses it, the baud-rate check and switch before the channel
// selection, and a sensor's memory read through it.
#include <gtest/gtest.h>

#include <memory>

#include "ApiErrorCodes.h"
#include "TEDSHWAccess_XK27R.h"
#include "connector_block_fixture.h"

namespace {

using connector_block_test::Bytes;

class TedsAccessXK27R : public connector_block_test::ConnectorBlockFixture {
 protected:
  std::shared_ptr<teds::IfTEDSHWAccess> made() { return backendFactories().tedsHWAccess.create(0, true, "teds_xk27r"); }
};

const Bytes kProbe = {'S', 0x30, 0x01, 0xF0, 'S', 0x31, 0x01, 'P'};
const Bytes kSelect3 = {'S', 0x30, 0x02, 0xC3, 0xC3, 'S', 0x31, 0x01, 'P', 'W', 0x02, 0xAA, 'P', 'O', 0x0F, 'P'};

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(TedsAccessXK27R, TheNameChoosesTheAccess) {
  const auto access = std::dynamic_pointer_cast<teds::TEDSHWAccess_XK27R>(made());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->getDS2482Address(0, 3), std::make_pair(0x30, 0));
  EXPECT_EQ(access->getReadFlags(), 0);
}

TEST_F(TedsAccessXK27R, TheBridgeIsBroughtTo115200BaudBeforeTheSelection) {
  teds::TEDSHWAccess_XK27R access;
  ASSERT_EQ(access.prepareHardware(0, 3), 0);
  EXPECT_EQ(uart->rates, (std::vector<std::uint32_t>{115200}));
  EXPECT_EQ(regs.sent, joined({kProbe, kSelect3}));

  // A bridge at 9600 baud gets its baud-rate generator set to 48.
  regs.sent.clear();
  uart->rates.clear();
  regs.bridgeBaud = 9600;
  ASSERT_EQ(access.prepareHardware(0, 3), 0);
  EXPECT_EQ(uart->rates, (std::vector<std::uint32_t>{115200, 9600, 115200}));
  EXPECT_EQ(regs.sent, joined({kProbe, {'W', 0x00, 0x30, 0x01, 0x00, 'P'}, kProbe, kSelect3}));

  // A bridge that answers at neither rate.
  regs.bridgeBaud = 4800;
  EXPECT_EQ(access.prepareHardware(0, 3), ERROR_TEDS_NOT_FOUND);
  EXPECT_EQ(access.restoreHardware(0, 3), 0);
}

TEST_F(TedsAccessXK27R, ASensorIsReadAndWrittenThroughTheBlock) {
  teds::TEDSHWAccess_XK27R access;
  auto record = std::make_shared<TEDSData>();
  // The board description lists no TEDS support: read regardless.
  ASSERT_EQ(access.readTEDS(record, 0, 5, teds::kTedsIgnoreSupport | teds::kTedsPageChecksums), 0);
  EXPECT_EQ(record->getTEDSType(), TEDSTYPE_DS2431);
  Bytes data = record->getMemRegionData(0);
  ASSERT_EQ(data.size(), 128u);
  data[100] ^= 0x5A;
  record->setMemRegionData(0, data);
  ASSERT_EQ(access.writeTEDS(record, 0, 5, teds::kTedsIgnoreSupport), 0);
  auto again = std::make_shared<TEDSData>();
  ASSERT_EQ(access.readTEDS(again, 0, 5, teds::kTedsIgnoreSupport), 0);
  EXPECT_EQ(again->getMemRegionData(0), data);
  EXPECT_EQ(access.readTEDS(again, 0, 5, 0), ERROR_TEDS_NOT_SUPPORTED);
}

}  // namespace
