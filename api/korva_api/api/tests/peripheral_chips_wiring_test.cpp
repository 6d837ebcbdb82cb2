// The wired seams of the simulated peripherals: the simulated board's boot
// loader is the STM32 model of the variant the board's "McuType" names, and
// its connector block the XK27R of the block's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"
#include "sim_chips/IfSimMcu.h"
#include "sim_chips/IfUartDevice.h"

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

// The identification record's display name as the block answers an I2C
// read of the EEPROM from the header on.
std::string displayNameOf(sim::IfUartDevice& block) {
  for (std::uint8_t b : std::vector<std::uint8_t>{'S', 0xA0, 0x02, 0x00, 0x00, 'S', 0xA1, 0x40, 'P'})
    EXPECT_EQ(block.writeByte(b), 512);
  std::string text;
  std::uint8_t byte = 0;
  while (block.readByte(byte) == 512) text.push_back(static_cast<char>(byte));
  const std::size_t begin = text.find("<DisplayName>"), end = text.find("</DisplayName>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return text.substr(begin + 13, end - begin - 13);
}

TEST(PeripheralChipsWiring, TheConnectorBlockIsTheXK27RModelOfItsVariant) {
  korva_core::ensureWired();
  std::shared_ptr<sim::IfUartDevice> xk27r, tolva, other;
  ASSERT_EQ(korva_seams::makeSimConnectorBlock(0, xk27r), 0);
  ASSERT_EQ(korva_seams::makeSimConnectorBlock(1, tolva), 0);
  ASSERT_TRUE(xk27r && tolva);
  EXPECT_TRUE(xk27r->hasOneWireChannels());
  EXPECT_EQ(displayNameOf(*xk27r), "KORVA-X-DLV-XK27-D9");
  EXPECT_EQ(displayNameOf(*tolva), "TOLVA-X-DLV-XK27-D9");
  EXPECT_EQ(korva_seams::makeSimConnectorBlock(2, other), ERR_PARAM_INVALID);
  EXPECT_FALSE(other);
}

}  // namespace
