// Folders, module paths, failure switches, ticks and library names.
#include "plat/system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "korva_test/plat_root.h"
#include "plat/dynlib.h"
#include "plat/root.h"

namespace {
using namespace plat;

class SystemTest : public korva_test::PlatRootFixture {};

TEST_F(SystemTest, CommonDocumentsLiesUnderTheRootAndCanBeMadeToFail) {
  char path[260] = {};
  ASSERT_EQ(SHGetFolderPathA(CSIDL_COMMON_DOCUMENTS, path), S_OK);
  EXPECT_EQ(std::string(path), (root() / "PublicDocuments").string());
  injectFailure("common_documents", true);
  char untouched[260] = "keep";
  EXPECT_EQ(SHGetFolderPathA(CSIDL_COMMON_DOCUMENTS, untouched), E_FAIL);
  EXPECT_STREQ(untouched, "keep");
  injectFailure("common_documents", false);
}

TEST_F(SystemTest, TempFolderIsPrivateAndFollowsTheSizeProtocol) {
  char path[260] = {};
  DWORD n = GetTempPathA(sizeof path, path);
  std::string expected = (root() / "Temp").string() + "/";
  ASSERT_EQ(n, expected.size());
  EXPECT_EQ(std::string(path), expected);
  struct stat st {};
  ASSERT_EQ(::stat(path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  char tiny[4] = {};
  EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), expected.size() + 1);
  ::setenv("KORVA_PLAT_FAIL", "x,temp_path", 1);
  EXPECT_EQ(GetTempPathA(sizeof path, path), 0u);
  ::unsetenv("KORVA_PLAT_FAIL");
}

TEST_F(SystemTest, ModuleFileNames) {
  char exe[4096] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  EXPECT_NE(std::string(exe).find("plat_tests"), std::string::npos);

  // The module of a C++ run-time function is the shared C++ run time (a
  // function sanitizers do not intercept).
  void* runtime = moduleOfAddress(reinterpret_cast<const void*>(&std::get_terminate));
  ASSERT_NE(runtime, nullptr);
  char lib[4096] = {};
  ASSERT_GT(GetModuleFileNameA(runtime, lib, sizeof lib), 0u);
  EXPECT_NE(std::string(lib).find("libstdc++"), std::string::npos) << lib;

  char small[5] = {};
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[4], '\0');
}

// The id is kept once read; a forked child must not answer its parent's.
TEST(SystemPlain, TheProcessIdIsTheCallersAlsoInAForkedChild) {
  EXPECT_EQ(plat::GetCurrentProcessId(), static_cast<plat::DWORD>(::getpid()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(plat::GetCurrentProcessId() == static_cast<plat::DWORD>(::getpid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child answered another id";
  EXPECT_EQ(plat::GetCurrentProcessId(), static_cast<plat::DWORD>(::getpid()));
}

TEST(SystemPlain, TickAdvancesAndProcessorsAreCounted) {
  DWORD before = timeGetTime();
  Sleep(5);
  EXPECT_GE(static_cast<DWORD>(timeGetTime() - before), 4u);
  EXPECT_GE(getProcessorCount(), 1u);
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

// The monotonic clock is the steady clock's, and a sleep until a moment
// of it ends at that moment or later; a moment passed does not sleep.
TEST(SystemPlain, SleepUntilMonotonicEndsAtTheDeadline) {
  const auto steadyNs = [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  const std::uint64_t before = steadyNs();
  const std::uint64_t now = monotonicNanoseconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, steadyNs());
  for (const std::uint64_t wait : {std::uint64_t{0}, std::uint64_t{300000}, std::uint64_t{2000000}}) {
    const std::uint64_t deadline = monotonicNanoseconds() + wait;
    sleepUntilMonotonic(deadline);
    EXPECT_GE(steadyNs(), deadline) << wait;
  }
  // A moment kPast ago: a sleep that took the distance to it for a wait
  // (or wrapped it around) would sleep that long or longer, so half of it
  // tells "did not sleep" on any machine.
  constexpr std::uint64_t kPast = 10000000000u;
  const std::uint64_t current = monotonicNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  sleepUntilMonotonic(current > kPast ? current - kPast : 0);
  sleepUntilMonotonic(0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(kPast / 2));
}

TEST(SystemPlain, LibraryNamesMapToSharedObjects) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"vmpxi_api_x64.dll", "libvmpxi_api.so"},
      {"vmpxi_netapi_x64.DLL", "libvmpxi_netapi.so"},
      {"Pilpxi.dll", "libPilpxi.so"},
      {"libfoo.so", "libfoo.so"},
  };
  for (const auto& c : cases) EXPECT_EQ(nativeLibraryName(c.in), c.out) << c.in;
  EXPECT_EQ(LoadLibraryA("certainly_missing_x64.dll"), nullptr);
}

TEST(SystemPlain, MessageBoxesGoToTheSinkAndReturnAtOnce) {
  std::string seen;
  setMessageSink(
      [&](std::string_view caption, std::string_view text) { seen = std::string(caption) + ":" + std::string(text); });
  EXPECT_EQ(MessageBoxA("registry cleared", "Korva", 0), IDOK);
  EXPECT_EQ(seen, "Korva:registry cleared");
  setMessageSink(nullptr);
}

}  // namespace
