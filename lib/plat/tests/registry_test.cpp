// The file-backed registry: elevation, case-insensitive keys, size queries.
#include "plat/registry.h"

#include <cstring>

#include "korva_test/plat_root.h"
#include "plat/root.h"

namespace {
using namespace plat;

// Exercises registry calls with Win32 signatures over the store under the fixture's root. Creating
// keys and writing values need elevation, so the tests raise the override for the setup; reading
// is then checked without it. Names match regardless of case, and sizes are passed in and out
// through the same variable, which has to be set again before each call.
class RegistryTest : public korva_test::PlatRootFixture {};

constexpr const char* kKey = "Software\\VELMARIS\\VEMA2EnclosureInfo";

TEST_F(RegistryTest, WritesNeedElevation) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  setElevatedOverride(1);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Rights are checked at each write and not just when the key is opened: the handle was created
  // with full access, yet the calls below are refused.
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
  // A null buffer asks for the type and size only and counts as success, unlike a buffer that is
  // too small.
  ASSERT_EQ(RegQueryValueExA(key, "eepromcontent", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 5u);
  unsigned char small[2];
  size = 2;
  // Two bytes cannot hold five; the call fails and raises size from 2 to the 5 bytes needed.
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

TEST_F(RegistryTest, ValuesAreEnumeratedInOrderWithTheWin32BufferRules) {
  setElevatedOverride(1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The values are written as Beta, Alpha and the unnamed one, but come back sorted by name and in
  // lower case. The size 4 of "two" includes its terminator.
  ASSERT_EQ(RegSetValueExA(key, "Beta", REG_SZ, "two", 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Alpha", REG_DWORD, "\x01\0\0\0", 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "", REG_SZ, "d", 2), ERROR_SUCCESS);
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, &count), ERROR_SUCCESS);
  EXPECT_EQ(count, 3u);
  const struct {
    const char* name;
    DWORD type;
    DWORD size;
  } want[] = {{"", REG_SZ, 2}, {"alpha", REG_DWORD, 4}, {"beta", REG_SZ, 4}};
  for (DWORD i = 0; i < 3; ++i) {
    char name[16];
    unsigned char data[16];
    // Both sizes are overwritten by the call, so they are set afresh on each pass.
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueA(key, i, name, &nameSize, &type, data, &dataSize), ERROR_SUCCESS) << i;
    EXPECT_STREQ(name, want[i].name);
    // On success the name size leaves out the terminator.
    EXPECT_EQ(nameSize, std::strlen(want[i].name));
    EXPECT_EQ(type, want[i].type);
    EXPECT_EQ(dataSize, want[i].size);
  }
  // The name needs room for its terminator; the data must fit whole.
  char name[5];
  unsigned char data[3];
  DWORD nameSize = sizeof name, dataSize = sizeof data;
  // "alpha" has five letters and needs six bytes with its terminator, one more than the buffer;
  // the size reported on this failure includes the terminator.
  EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(nameSize, 6u);
  nameSize = sizeof name;
  // "beta" and its terminator fill the five bytes exactly, so here it is the data that fails: four
  // bytes for a buffer of three.
  EXPECT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 4u);
  nameSize = sizeof name;
  // Three values have the indexes 0 to 2; index 3 ends an enumeration.
  EXPECT_EQ(RegEnumValueA(key, 3, name, &nameSize, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheStore) {
  setElevatedOverride(1);
  HKEY key = nullptr;
  // Parent steps in a key path are refused even with elevation. The test asks for a failure, not
  // for a particular code.
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\..\\..\\escape", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Value names are held to the same rule, here with forward slashes.
  EXPECT_NE(RegSetValueExA(key, "../../x", REG_SZ, "a", 2), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
