#include "plat/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korva_test/plat_root.h"

namespace {

class ProcessTest : public korva_test::PlatRootFixture {
 protected:
  std::string script(const std::string& body) {
    std::filesystem::path file = root() / "prog.sh";
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file.string();
  }
  plat::HANDLE start(const std::string& file, const char* parameters) {
    plat::SHELLEXECUTEINFOA info;
    info.fMask = plat::SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    EXPECT_TRUE(plat::ShellExecuteExA(&info));
    return info.hProcess;
  }
};

TEST(CommandLine, SplitsLikeAWindowsCommandLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(plat::splitCommandLine("--add"), V{"--add"});
  EXPECT_EQ(plat::splitCommandLine("  a \"b c\"  d\\\"e \"\" "), (V{"a", "b c", "d\"e", ""}));
  EXPECT_EQ(plat::splitCommandLine("x;$(id)|y && z"), (V{"x;$(id)|y", "&&", "z"}));
}

// Parameters reach the program as they are: no shell interprets them.
TEST_F(ProcessTest, ArgumentsArriveLiterallyAndTheExitCodeIsKept) {
  const std::string out = (root() / "out").string();
  plat::HANDLE h = start(script("printf '%s|' \"$@\" > '" + out + "'; exit 7"), "--add \"$(touch x)\" ;ls");
  ASSERT_EQ(plat::WaitForSingleObject(h, 5000), plat::WAIT_OBJECT_0);
  plat::DWORD code = 0;
  ASSERT_TRUE(plat::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(plat::CloseHandle(h));
  std::string text;
  std::getline(std::ifstream(out), text);
  EXPECT_EQ(text, "--add|$(touch x)|;ls|");
  EXPECT_FALSE(std::filesystem::exists(root() / "x"));
}

TEST_F(ProcessTest, WaitTimesOutOnARunningProgram) {
  plat::HANDLE h = start(script("exec sleep 5"), nullptr);
  EXPECT_EQ(plat::WaitForSingleObject(h, 50), plat::WAIT_TIMEOUT);
  plat::DWORD code = 0;
  ASSERT_TRUE(plat::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, plat::STILL_ACTIVE);
  ASSERT_TRUE(plat::TerminateProcess(h, 1));
  ASSERT_EQ(plat::WaitForSingleObject(h, 5000), plat::WAIT_OBJECT_0);
  ASSERT_TRUE(plat::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, 128u + 9u);
  plat::CloseHandle(h);
}

TEST_F(ProcessTest, ProgramsThatCannotStart) {
  plat::SHELLEXECUTEINFOA info;
  const std::string missing = (root() / "missing").string();
  info.lpFile = missing.c_str();
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
  std::filesystem::path plain = root() / "plain.txt";
  std::ofstream(plain) << "x";
  const std::string plainText = plain.string();
  info.lpFile = plainText.c_str();
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
  EXPECT_EQ(plat::WaitForSingleObject(nullptr, 0), plat::WAIT_FAILED);
}

}  // namespace
