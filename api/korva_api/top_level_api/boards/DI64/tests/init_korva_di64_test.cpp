// The init functions of the digital boards on a recording bus.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "InitKorvaDi64.h"
#include "bring_up_fixture.h"
#include "korva_core/Seams.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

// Runs both init functions on a recorded I2C bus with the LED updater replaced through a global
// seam. One test checks the exact bus traffic and the LED call, the other that a refused sensor is
// reported while the later steps still run. The seam outlives a test, so TearDown empties it.
class InitKorvaDi64Test : public BringUpFixture {
 protected:
  void TearDown() override {
    korva_seams::UpdateIDLed.clear();
    BringUpFixture::TearDown();
  }
};

TEST_F(InitKorvaDi64Test, TheDio64SetsItsExpanderAndTurnsTheLedOn) {
  std::vector<std::pair<int, std::int32_t>> ledCalls;
  // Without the LED updaters the LED answers that it is not there yet.
  EXPECT_EQ(initKorva_DIO64(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  korva_seams::UpdateIDLed.refill([&](int board, std::int32_t colour) {
    ledCalls.emplace_back(board, colour);
    return 0;
  });
  // The first call has already used the bus, so its traffic is dropped before the one that is
  // compared.
  bus->clear();
  boards[0]->clearRequests();
  EXPECT_EQ(initKorva_DIO64(0), 0);
  // 0x74 is the 7-bit address 0x3A shifted left by one for a write.
  EXPECT_EQ(bus->log(), "S 92 01 50 P S 74 01 C0 P") << "the LM73, then the output register at 0x3A only";
  EXPECT_EQ(busSelectWrites(), (std::vector<std::uint32_t>{0x4000000, 0x4000000}));
  EXPECT_EQ(ledCalls, (std::vector<std::pair<int, std::int32_t>>{{0, 0}})) << "the LED switched on in colour 0";
}

TEST_F(InitKorvaDi64Test, EachFunctionReportsAFailedSensorAndRunsOn) {
  korva_seams::UpdateIDLed.refill([](int, std::int32_t) { return -3; });
  // Only the sensor's address byte is refused, so the expander's transfer can still succeed.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x92; };
  EXPECT_EQ(initKorva_DI48(0), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), "");
  EXPECT_EQ(initKorva_DIO64(0), ERR_SET_VALUE) << "a later warning does not replace the error";
  EXPECT_EQ(bus->log(), "S 74 01 C0 P");
}

}  // namespace
}  // namespace board_init_test
