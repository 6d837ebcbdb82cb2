// Hardware-ID parsing: the IDs of good strings and the line that names
// what is wrong with a bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_hwid.h"

namespace {

using korva_test::TraceLines;
using korva_test::utf16;

struct Case {
  const char* name;
  std::string text;
  bool parses;
  std::uint16_t vendor, device;
  const char* line;  // a line the parse logs
};

class KorvaHardwareId : public testing::TestWithParam<Case> {};

TEST_P(KorvaHardwareId, ParsesOrSaysWhy) {
  const Case& c = GetParam();
  TraceLines trace;
  korva::t_log log;
  const std::vector<std::uint8_t> bytes = utf16(c.text);
  std::uint16_t vendor = 0, device = 0;
  EXPECT_EQ(korva::parse_hardware_id(bytes.data(), bytes.size(), &vendor, &device, &log), c.parses);
  if (c.parses) {
    EXPECT_EQ(vendor, c.vendor);
    EXPECT_EQ(device, c.device);
  } else {
    EXPECT_TRUE(trace.has("Cannot parse bloody hardware ID string"));
    // The property follows byte by byte.
    EXPECT_TRUE(trace.has("  [0]: (int)" + std::to_string(bytes[0])));
  }
  EXPECT_TRUE(trace.has(c.line)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Strings, KorvaHardwareId,
    testing::Values(
        Case{"Legacy", "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01", true, 0x1172, 0x0006,
             "hardware IDs: vendorid 4466/0x1172, deviceid 6/0x6"},
        Case{"LowerCase", "pci\\ven_1172&dev_0de6", true, 0x1172, 0x0DE6,
             "hardware IDs: vendorid 4466/0x1172, deviceid 3558/0xde6"},
        Case{"EmptyValueReadsZero", "PCI\\VEN_&DEV_1", true, 0, 1, "hardware IDs: vendorid 0/0x0, deviceid 1/0x1"},
        Case{"FiveDigitVendor", "PCI\\VEN_11720&DEV_0006", false, 0, 0, "string too long to fit in uint16"},
        Case{"NotHex", "PCI\\VEN_11G2&DEV_0006", false, 0, 0, "VEN's value is not hexadecimal (was \"11G2\")"},
        Case{"NotPci", "USB\\VID_1172", false, 0, 0, "type is not \"PCI\""},
        Case{"NoBackslash", "PCI/VEN_1172", false, 0, 0, "expected '\\' after enumerator token at position 6"},
        Case{"NoUnderscore", "PCI\\VEN1172", false, 0, 0, "expected '_' after name at position 22"},
        Case{"NoAmpersand", "PCI\\VEN_1172|DEV_0006", false, 0, 0, "expected '&' at position 24"},
        Case{"LongToken", "PCI\\VEN_1172&SUBSYSTEMVENDOR1_0", false, 0, 0, "token bigger than 16 at position 26"},
        Case{"DeviceMissing", "PCI\\VEN_1172", false, 0, 0, "device ID missing"},
        Case{"VendorMissing", "PCI\\DEV_0006", false, 0, 0, "vendor ID missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KorvaHardwareIdBytes, ACharacterWithoutItsNullByteFailsBeforeTheBackslash) {
  TraceLines trace;
  korva::t_log log;
  std::vector<std::uint8_t> bytes = utf16("PCI\\VEN_1172&DEV_0006");
  bytes[7] = 1;  // the backslash's second byte
  std::uint16_t vendor, device;
  EXPECT_FALSE(korva::parse_hardware_id(bytes.data(), bytes.size(), &vendor, &device, &log));
  EXPECT_TRUE(trace.has("character at position 6 is not followed by NULL"));
  EXPECT_TRUE(trace.has("cannot read character after enumerator token at position 6"));
  EXPECT_TRUE(trace.has("cannot determine bus enumerator at position 0"));
}

TEST(KorvaHardwareIdBytes, APropertyWithoutTerminatorEndsWhereItEnds) {
  korva::t_log log;
  std::vector<std::uint8_t> bytes = utf16("PCI\\VEN_1172&DEV_0006");
  bytes.resize(bytes.size() - 4);
  std::uint16_t vendor = 0, device = 0;
  EXPECT_TRUE(korva::parse_hardware_id(bytes.data(), bytes.size(), &vendor, &device, &log));
  EXPECT_EQ(device, 6);
}

}  // namespace
