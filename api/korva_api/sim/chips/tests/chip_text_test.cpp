// The texts of the chip descriptions: Base64 against the test vectors of
// RFC 4648 section 10, addresses and binary register digits.
#include <gtest/gtest.h>

#include <string>

#include "sim_chips/ChipText.h"

namespace {

using namespace korva_api_sim;

TEST(ChipText, Base64GivesTheVectorsOfTheStandard) {
  const struct {
    const char* input;
    const char* encoded;
  } vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& v : vectors) {
    const std::string input = v.input;
    EXPECT_EQ(base64(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), v.encoded) << input;
  }
  // The two characters beyond the letters and digits, and the high bits.
  const std::uint8_t high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64(high, 3), "+/+/");
  const std::uint8_t zeros[4] = {};
  EXPECT_EQ(base64(zeros, 4), "AAAAAA==");
}

TEST(ChipText, AddressesAndBinaryDigits) {
  EXPECT_EQ(hexAddress(0x50), "0x50");
  EXPECT_EQ(hexAddress(0x04), "0x4");
  EXPECT_EQ(hexAddress(0x4A), "0x4a");
  EXPECT_EQ(hexAddress(0x00), "0x00");
  EXPECT_EQ(binaryDigits(0x0C80, 16), "0000110010000000");
  EXPECT_EQ(binaryDigits(0x60, 7), "1100000");
  EXPECT_EQ(binaryDigits(0xA5, 8), "10100101");
}

TEST(ChipText, AnEmptyParentGetsNoDevice) {
  EXPECT_FALSE(appendDevice(pugi::xml_node(), "LM73", "0x49"));
  pugi::xml_document doc;
  const pugi::xml_node device = appendDevice(doc, "LM73", "0x49");
  EXPECT_STREQ(device.attribute("PartNumber").value(), "LM73");
  EXPECT_STREQ(device.attribute("Address").value(), "0x49");
}

}  // namespace
