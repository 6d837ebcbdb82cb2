// The wired microcontroller seam: the simulated board's boot loader is the
// STM32 model of the variant the board's "McuType" names.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"
#include "sim_chips/IfSimMcu.h"

namespace {

// Read Memory of one byte at 0x200, which only variant 1 serves; the last
// answer byte: 0x79 and the data, or 0x1F.
std::vector<std::uint8_t> readAt0x200(sim::IfSimMcu& mcu) {
  for (std::uint8_t b : {0x11, 0xEE, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0xFF}) mcu.writeByte(b);
  std::vector<std::uint8_t> answer;
  while (!mcu.isEmpty()) answer.push_back(mcu.readByte());
  return answer;
}

TEST(PeripheralChipsWiring, TheSimulatedMicrocontrollerIsTheBootLoaderOfItsVariant) {
  korva_core::ensureWired();
  std::shared_ptr<sim::IfSimMcu> timing, chassis;
  ASSERT_EQ(korva_seams::makeSimMcu(0, timing), 0);
  ASSERT_EQ(korva_seams::makeSimMcu(1, chassis), 0);
  ASSERT_TRUE(timing && chassis);
  pugi::xml_document doc;
  EXPECT_STREQ(timing->describe(doc).attribute("PartNumber").value(), "STM32F207");
  EXPECT_EQ(readAt0x200(*timing), (std::vector<std::uint8_t>{0x79, 0x79, 0x1F}));
  EXPECT_EQ(readAt0x200(*chassis), (std::vector<std::uint8_t>{0x79, 0x79, 0x79, 0x00}));
}

TEST(PeripheralChipsWiring, AnUnknownVariantMakesNoMicrocontroller) {
  korva_core::ensureWired();
  std::shared_ptr<sim::IfSimMcu> model;
  EXPECT_EQ(korva_seams::makeSimMcu(2, model), ERR_PARAM_INVALID);
  EXPECT_FALSE(model);
}

}  // namespace
