// Version information of files: the resource beside the file.
#include "plat/file_version.h"

#include <fstream>
#include <vector>

#include "korva_test/plat_root.h"

namespace {
using namespace plat;

// Reads version information from files whose resource is a text file of the same name plus
// ".version". A good file goes through the Win32 order: ask for the size, fill a block of that
// size, then query the block. The failing files stop at the size query, which answers 0 and leaves
// the reason in the last error.
class FileVersionTest : public korva_test::PlatRootFixture {
 protected:
  // A null version writes the file alone, which gives a file without a resource.
  std::string install(const char* name, const char* version) const {
    const std::string file = (root() / name).string();
    std::ofstream(file) << "driver";
    if (version) std::ofstream(file + ".version") << version << "\n";
    return file;
  }
};

TEST_F(FileVersionTest, TheFixedVersionComesFromTheResource) {
  const std::string file = install("vema2.sys", "3.1.4.7");
  // Starts at a value other than 0, so the check below shows that the call wrote the handle.
  DWORD handle = 99;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), handle, size, block.data()));
  void* value = nullptr;
  unsigned length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each half packs two parts, the earlier one in the upper 16 bits: 3.1 gives 0x00030001 and 4.7
  // gives 0x00040007.
  EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 1u);
  EXPECT_EQ(fixed->dwFileVersionLS, (4u << 16) | 7u);
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\", &value, &length));
  EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, size - 1, block.data())) << "a short buffer";
}

TEST_F(FileVersionTest, FilesWithoutAReadableResource) {
  // A file that does not exist has its own error; an absent resource and a malformed one share the
  // other. 65536 is refused because a part has 16 bits and ends at 65535.
  const struct {
    const char* name;
    const char* version;  // null: no resource file
    bool installed;
    DWORD error;
  } cases[] = {
      {"missing.sys", "1.2.3.4", false, ERROR_FILE_NOT_FOUND},
      {"bare.sys", nullptr, true, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"short.sys", "1.2.3", true, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"wide.sys", "1.2.3.65536", true, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"trailing.sys", "1.2.3.4x", true, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = (root() / c.name).string();
    // The case with installed false writes neither file, so its version text is not used.
    if (c.installed) file = install(c.name, c.version);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(file.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  int other = 0;
  void* value = nullptr;
  unsigned length = 0;
  EXPECT_FALSE(VerQueryValueA(&other, "\\", &value, &length)) << "not a version block";
}

}  // namespace
