// Exclusive opens, existing-file reporting and read-only deletes.
#include "plat/file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "korva_test/plat_root.h"

namespace {
using namespace plat;

// Runs the Win32-style file calls on files under the fixture's root and checks the returned value
// together with the last error. The tests build their names through path() and pass share mode 0,
// so an open handle keeps the file to itself. GetLastError is read right after the call it judges,
// because a later call may replace it.
class FileTest : public korva_test::PlatRootFixture {
 protected:
  std::string path(const char* name) const { return (root() / name).string(); }
};

TEST_F(FileTest, ExclusiveOpenRefusesSecondHolderUntilClosed) {
  std::string p = path("lock");
  HANDLE first = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS succeeds for a new and an existing file alike; the last error tells them apart,
  // ERROR_SUCCESS here and ERROR_ALREADY_EXISTS for the third open below.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  HANDLE second = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  // Another process is refused too.
  pid_t child = fork();
  // The child reports through its exit status, since a failed expectation there would not reach
  // the parent's results. _exit also skips the exit handlers and stream flushing copied from the
  // parent.
  if (child == 0) {
    HANDLE h = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
    _exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(CloseHandle(first));
  HANDLE third = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
  ASSERT_NE(third, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(third));
  EXPECT_FALSE(CloseHandle(third));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, RefusedCreateAlwaysDoesNotTruncateTheHoldersContent) {
  std::string p = path("held");
  HANDLE holder = CreateFileA(p.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(holder, "abc", 3, &written));
  // CREATE_ALWAYS empties an existing file, so the refusal has to come before the truncation;
  // otherwise the three bytes written above would be gone.
  EXPECT_EQ(CreateFileA(p.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0), INVALID_HANDLE_VALUE);
  CloseHandle(holder);
  std::ifstream in(p);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "abc");
}

TEST_F(FileTest, ReadWriteTruncateAndFlush) {
  std::string p = path("data");
  HANDLE h = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello", 5, &n));
  EXPECT_EQ(n, 5u);
  ASSERT_TRUE(SetFilePointerToStart(h));
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n));
  // The read asks for 16 bytes and gets 5; n bounds the string.
  EXPECT_EQ(std::string(buffer, n), "hello");
  // SetEndOfFile cuts at the current position. Without the rewind the position would be 5 and
  // "hello" would stay.
  ASSERT_TRUE(SetFilePointerToStart(h));
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));
  // Reading at the end of the file succeeds with a count of 0.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n));
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
  EXPECT_EQ(CreateFileA(path("missing").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, ReadOnlyFilesRefuseDeleteUntilTheAttributeIsCleared) {
  std::string p = path("ro");
  std::ofstream(p) << "x";
  ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileA(p.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(p.c_str()));
  EXPECT_EQ(GetFileAttributesA(p.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
