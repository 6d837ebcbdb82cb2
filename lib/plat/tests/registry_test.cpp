// The file-backed registry: elevation, case-insensitive keys, size queries.
#include "plat/registry.h"

#include "korva_test/plat_root.h"
#include "plat/root.h"

namespace {
using namespace plat;

class RegistryTest : public korva_test::PlatRootFixture {};

constexpr const char* kKey = "Software\\VELMARIS\\VEMA2EnclosureInfo";

TEST_F(RegistryTest, WritesNeedElevation) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  setElevatedOverride(1);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  setElevatedOverride(0);
  const unsigned char bytes[3] = {1, 2, 3};
  EXPECT_EQ(RegSetValueExA(key, "EEPromContent", REG_BINARY, bytes, 3), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "EEPromContent"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesRoundTripWithTheSizeQueryProtocol) {
  setElevatedOverride(1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const unsigned char bytes[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(RegSetValueExA(key, "EEPromContent", REG_BINARY, bytes, 5), ERROR_SUCCESS);
  RegCloseKey(key);
  setElevatedOverride(0);

  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\velmaris\\vema2enclosureinfo", 0, KEY_READ | KEY_WOW64_64KEY, &key),
      ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "eepromcontent", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 5u);
  unsigned char small[2];
  size = 2;
  EXPECT_EQ(RegQueryValueExA(key, "EEPromContent", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  unsigned char out[8] = {};
  size = sizeof out;
  ASSERT_EQ(RegQueryValueExA(key, "EEPromContent", &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[4], 5);
  EXPECT_EQ(RegQueryValueExA(key, "Other", &type, out, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheStore) {
  setElevatedOverride(1);
  HKEY key = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\..\\..\\escape", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_NE(RegSetValueExA(key, "../../x", REG_SZ, "a", 2), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
