/*
 * Checks how plat splits and quotes command lines, then how it starts, waits for, ends and
 * journals programs. The command-line tests compare strings alone; the process tests run real
 * shell scripts written below the fixture's root(). A script reports back through its exit code or
 * an output file, so a test waits on the process handle before it reads either. Starts that must
 * fail are judged by the return value together with GetLastError.
 */
#include "plat/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korva_test/plat_root.h"
#include "plat/devices.h"
#include "plat/journal.h"

namespace {

class ProcessTest : public korva_test::PlatRootFixture {
 protected:
  // The file name is fixed, so a second call in the same test replaces the first script.
  std::string script(const std::string& body) {
    std::filesystem::path file = root() / "prog.sh";
    // The temporary stream closes the file at the end of this statement; a script still open for
    // writing could fail to execute.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file.string();
  }
  // The caller owns the returned handle. A failed start is recorded with EXPECT, since gtest's
  // ASSERT macros cannot be used in a function that returns a value, so the caller goes on with
  // whatever hProcess holds.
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
  // Runs of blanks separate arguments without making empty ones; an empty argument needs its own
  // pair of quotes.
  EXPECT_EQ(plat::splitCommandLine("  a \"b c\"  d\\\"e \"\" "), (V{"a", "b c", "d\"e", ""}));
  EXPECT_EQ(plat::splitCommandLine("x;$(id)|y && z"), (V{"x;$(id)|y", "&&", "z"}));
  // Backslashes count only before a quote; "" inside quotes is a quote.
  const std::pair<const char*, V> backslashes[] = {
      {R"(C:\dir\ a\\b)", V{R"(C:\dir\)", R"(a\\b)"}},
      {R"("a\\" b)", V{R"(a\)", "b"}},
      {R"("a\\\"b" c)", V{R"(a\"b)", "c"}},
      {R"("with "" quote" x)", V{R"(with " quote)", "x"}},
      {R"(a\\\")", V{R"(a\")"}},
  };
  // Before a quote, backslashes pair up: two give one backslash and the quote still delimits,
  // three give one backslash and a literal quote.
  for (const auto& [line, args] : backslashes) EXPECT_EQ(plat::splitCommandLine(line), args) << line;
}

// A quoted argument splits back to itself, whatever it holds; plain ones
// stay unquoted.
TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  const std::vector<std::string> args = {"--add",       "",         "two words", R"(C:\drivers dir\)",
                                         R"(say "hi")", R"(a\\"b)", "tab\there", "--inf-file=x --remove"};
  std::string line;
  // The space after the last argument must not add an empty one.
  for (const std::string& a : args) line += plat::quoteArgument(a) + " ";
  EXPECT_EQ(plat::splitCommandLine(line), args) << line;
  EXPECT_EQ(plat::quoteArgument("--add"), "--add");
  // The closing backslash is doubled, as a single one would escape the closing quote and run into
  // the next argument.
  EXPECT_EQ(plat::quoteArgument(R"(C:\a b\)"), R"("C:\a b\\")");
}

// Parameters reach the program as they are: no shell interprets them.
TEST_F(ProcessTest, ArgumentsArriveLiterallyAndTheExitCodeIsKept) {
  const std::string out = (root() / "out").string();
  // printf repeats its format for each argument, so the bars show where one ends: three arguments
  // give three bars.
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
  // exec puts sleep in the shell's own process, so ending the handle's process leaves no sleeping
  // child behind.
  plat::HANDLE h = start(script("exec sleep 5"), nullptr);
  EXPECT_EQ(plat::WaitForSingleObject(h, 50), plat::WAIT_TIMEOUT);
  plat::DWORD code = 0;
  ASSERT_TRUE(plat::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, plat::STILL_ACTIVE);
  ASSERT_TRUE(plat::TerminateProcess(h, 1));
  ASSERT_EQ(plat::WaitForSingleObject(h, 5000), plat::WAIT_OBJECT_0);
  ASSERT_TRUE(plat::GetExitCodeProcess(h, &code));
  // 128 + 9 = 137 is the shell convention for death by SIGKILL; the 1 given to TerminateProcess
  // does not come back.
  EXPECT_EQ(code, 128u + 9u);
  plat::CloseHandle(h);
}

// "runas" runs the program elevated unless the machine's user declines
// the prompt; every start is journaled; a Windows ".exe" name finds the
// program without its ending.
TEST_F(ProcessTest, RunasStartsElevatedOrIsDeclined) {
  const std::string out = (root() / "out").string();
  const std::string program = script("printf '%s' \"$KORVA_PLAT_ELEVATED\" > '" + out + "'");
  const std::string windowsName = program + ".exe";
  for (const char* verb : {"open", "runas"}) {
    plat::SHELLEXECUTEINFOA info;
    info.fMask = plat::SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = windowsName.c_str();
    info.lpParameters = "--add";
    ASSERT_TRUE(plat::ShellExecuteExA(&info)) << verb;
    ASSERT_EQ(plat::WaitForSingleObject(info.hProcess, 5000), plat::WAIT_OBJECT_0);
    plat::CloseHandle(info.hProcess);
    std::string text;
    std::getline(std::ifstream(out), text);
    EXPECT_EQ(text, std::string(verb) == "runas" ? "1" : "") << verb;
  }
  // Written after the loop, so the two starts above run without a declined prompt.
  std::filesystem::create_directories(root() / "machine");
  std::ofstream(root() / "machine" / "devices.xml") << "<machine elevationPrompt='decline'/>";
  // Output left from the loop would hide whether the declined program ran.
  std::filesystem::remove(out);
  plat::SHELLEXECUTEINFOA info;
  info.lpVerb = "runas";
  info.lpFile = program.c_str();
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_CANCELLED);
  EXPECT_FALSE(std::filesystem::exists(out));
  info.lpVerb = "print";
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_NOT_SUPPORTED);

  std::ifstream journal(root() / "records" / "journal.jsonl");
  std::vector<std::string> lines;
  for (std::string line; std::getline(journal, line);) lines.push_back(line);
  // Two starts, the declined one and the unsupported verb make four: refused calls are journaled
  // too. The assertion also guards the index below.
  ASSERT_EQ(lines.size(), 4u);
  // Entry 1 is the loop's second pass; it keeps the file name as passed, with ".exe".
  EXPECT_EQ(lines[1], "{\"call\":\"ShellExecuteExA\",\"verb\":\"runas\",\"file\":" + plat::jsonQuoted(windowsName) +
                          ",\"parameters\":\"--add\"}");
}

TEST_F(ProcessTest, ProgramsThatCannotStart) {
  plat::SHELLEXECUTEINFOA info;
  const std::string missing = (root() / "missing").string();
  // lpFile merely points into the string, so the string needs a name that outlives the call.
  info.lpFile = missing.c_str();
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
  std::filesystem::path plain = root() / "plain.txt";
  // A file created this way has no execute permission, which separates this case from the missing
  // file.
  std::ofstream(plain) << "x";
  const std::string plainText = plain.string();
  info.lpFile = plainText.c_str();
  EXPECT_FALSE(plat::ShellExecuteExA(&info));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
  EXPECT_EQ(plat::WaitForSingleObject(nullptr, 0), plat::WAIT_FAILED);
}

}  // namespace
