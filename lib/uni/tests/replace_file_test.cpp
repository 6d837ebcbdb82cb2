// A save by rename: what the name holds afterwards, and what a refused save
// leaves behind.
#include "uni/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "korva_test/file_checks.h"
#include "korva_test/plat_root.h"
#include "korva_test/second_user.h"

namespace {

namespace fs = std::filesystem;

using korva_test::kOtherUser;
using korva_test::kSharedGroup;
using korva_test::kUser;

using korva_test::fileContents;
using korva_test::folderNames;

class ReplaceFileTest : public korva_test::PlatRootFixture {};

TEST_F(ReplaceFileTest, ANewFileAndAReplacedOneHoldTheContentAndKeepTheirModeAndOwner) {
  const fs::path file = root() / "settings.xml";
  ASSERT_FALSE(uni::replaceFileContent(file.string(), "first"));
  EXPECT_EQ(fileContents(file), "first");
  ::chmod(file.c_str(), 0640);
  const std::string large(1 << 20, 'x');
  ASSERT_FALSE(uni::replaceFileContent(file.string(), large));
  EXPECT_EQ(fileContents(file), large);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // Another owner's file stays theirs where this process may give it.
  if (::chown(file.c_str(), 4321, 4321) == 0) {
    ASSERT_FALSE(uni::replaceFileContent(file.string(), "theirs"));
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4321u);
  }
  ASSERT_FALSE(uni::replaceFileContent(file.string(), ""));
  EXPECT_EQ(fileContents(file), "");
  EXPECT_EQ(folderNames(root()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ReplaceFileTest, ALinkStaysALinkToTheReplacedFile) {
  fs::create_directory(root() / "real");
  std::ofstream(root() / "real" / "config.xml") << "old";
  fs::create_symlink("real/config.xml", root() / "link.xml");
  ASSERT_FALSE(uni::replaceFileContent((root() / "link.xml").string(), "new"));
  EXPECT_TRUE(fs::is_symlink(root() / "link.xml"));
  EXPECT_EQ(fileContents(root() / "real" / "config.xml"), "new");
  EXPECT_EQ(folderNames(root() / "real"), std::vector<std::string>{"config.xml"});
}

TEST_F(ReplaceFileTest, ASaveThatCannotBeMadeIsToldAndChangesNothing) {
  fs::create_directory(root() / "folder");
  std::ofstream(root() / "folder" / "kept.xml") << "kept";
  struct Case {
    fs::path path;
    std::string cause;
  };
  const Case cases[] = {
      {root() / "missing" / "config.xml", "the folder does not exist"},
      {root() / "folder", "not a file that can be written"},
      {fs::path(), "not a file that can be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::error_code error = uni::replaceFileContent(c.path.string(), "new");
    ASSERT_TRUE(error);
    EXPECT_EQ(uni::saveErrorText(error), c.cause);
    EXPECT_EQ(uni::saveFailureText(c.path.string(), error),
              "'" + c.path.string() + "' could not be written: " + c.cause);
  }
  EXPECT_EQ(fileContents(root() / "folder" / "kept.xml"), "kept");
  EXPECT_EQ(folderNames(root() / "folder"), std::vector<std::string>{"kept.xml"});
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::no_space_on_device)), "no space left on the device");
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::read_only_file_system)), "not allowed to write");
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::permission_denied)), "not allowed to write");
}

// A file size limit stops the write half-way, as a full disk does: the
// older file stays byte for byte and the temporary goes.
TEST_F(ReplaceFileTest, AWriteThatStopsHalfWayLeavesTheOlderFile) {
  const fs::path file = root() / "report.txt";
  ASSERT_FALSE(uni::replaceFileContent(file.string(), "older"));
  std::error_code error;
  ASSERT_TRUE(korva_test::withFileSizeLimit(
      4096, [&] { error = uni::replaceFileContent(file.string(), std::string(64 * 1024, 'n')); }));
  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_EQ(fileContents(file), "older");
  EXPECT_EQ(folderNames(root()), std::vector<std::string>{"report.txt"});
}

// A process id no process has: a child's that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string temporaryName(const std::string& file, pid_t writer, int serial) {
  return "." + file + ".tmp" + std::to_string(writer) + "-" + std::to_string(serial);
}

// A save of 64 kB in a child whose files may hold 4 kB: the system ends
// the child in the middle of the write, as a kill does.
void saveKilledMidWrite(const fs::path& file) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)uni::replaceFileContent(file.string(), std::string(64 * 1024, 'k'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not ended";
}

// The chain to the file followed whatever its links look like: each
// relative link read against its own folder, an absolute one as it stands,
// a chain that ends at no file making it there; the links stay links, the
// file at the end is replaced and nothing else changes. A chain in a circle
// is refused and changes nothing.
TEST_F(ReplaceFileTest, ASaveThroughAChainOfLinksReplacesTheFileAtItsEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string saved;                                       // the link the save is given
    std::string replaced;                                    // the file that must hold "new"
  };
  const std::string absolute = (root() / "abs" / "b" / "f.xml").string();
  const Case cases[] = {
      {"two relative links",
       {{"rel/link1.xml", "a/link2.xml"}, {"rel/a/link2.xml", "../b/f.xml"}},
       "rel/link1.xml",
       "rel/b/f.xml"},
      {"an absolute link behind a relative one",
       {{"abs/link1.xml", "a/link2.xml"}, {"abs/a/link2.xml", absolute}},
       "abs/link1.xml",
       "abs/b/f.xml"},
      {"a chain to no file yet",
       {{"new/link1.xml", "a/link2.xml"}, {"new/a/link2.xml", "../b/made.xml"}},
       "new/link1.xml",
       "new/b/made.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path top = root() / fs::path(c.saved).parent_path();
    fs::create_directories(top / "a");
    fs::create_directories(top / "b");
    if (c.replaced.find("made") == std::string::npos) std::ofstream(root() / c.replaced) << "old";
    for (const auto& [link, target] : c.links) fs::create_symlink(target, root() / link);
    ASSERT_FALSE(uni::replaceFileContent((root() / c.saved).string(), "new"));
    EXPECT_EQ(fileContents(root() / c.replaced), "new");
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(root() / link)) << link;
      EXPECT_EQ(fs::read_symlink(root() / link).string(), target);
    }
    EXPECT_EQ(folderNames(top / "b"), std::vector<std::string>{fs::path(c.replaced).filename().string()});
    EXPECT_EQ(folderNames(top / "a"), std::vector<std::string>{"link2.xml"});
  }

  fs::create_directory(root() / "circle");
  fs::create_symlink("two.xml", root() / "circle" / "one.xml");
  fs::create_symlink("one.xml", root() / "circle" / "two.xml");
  const std::string looped = (root() / "circle" / "one.xml").string();
  const std::error_code error = uni::replaceFileContent(looped, "new");
  EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(uni::saveFailureText(looped, error), "'" + looped + "' could not be written: its links lead in a circle");
  EXPECT_EQ(folderNames(root() / "circle"), (std::vector<std::string>{"one.xml", "two.xml"}));
}

// A save ended mid-write leaves its temporary; the next save of the file
// removes it, and the sweep of a folder removes those of every file, but a
// temporary whose writer lives (this process, a running one, or one whose
// lock is held) stays, as do names that only look alike.
TEST_F(ReplaceFileTest, TemporariesOfEndedSavesAreRemovedAndALiveWritersStay) {
  const fs::path file = root() / "f.xml";
  ASSERT_FALSE(uni::replaceFileContent(file.string(), "older"));
  // Each killed save finds the one before's temporary and removes it.
  for (int kill = 0; kill < 3; ++kill) ASSERT_NO_FATAL_FAILURE(saveKilledMidWrite(file));
  EXPECT_EQ(fileContents(file), "older");
  ASSERT_EQ(folderNames(root()).size(), 2u) << "the ended save left no temporary, or more than its own";

  const pid_t alive = ::getppid();
  const std::string ownLive = temporaryName("f.xml", ::getpid(), 7);
  const std::string runningLive = temporaryName("f.xml", alive, 0);
  // A writer whose process id this process cannot see (another process
  // namespace) holds the lock.
  const std::string lockedLive = temporaryName("f.xml", endedProcess(), 1);
  for (const std::string& name : {ownLive, runningLive, lockedLive}) std::ofstream(root() / name) << "writing";
  const int held = ::open((root() / lockedLive).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_FALSE(uni::replaceFileContent(file.string(), "newer"));
  EXPECT_EQ(fileContents(file), "newer");
  std::vector<std::string> live{"f.xml", ownLive, runningLive, lockedLive};
  std::sort(live.begin(), live.end());
  EXPECT_EQ(folderNames(root()), live);

  // The folder's sweep, as the start makes it.
  const fs::path other = root() / "other.cfg.tmp.xml";
  ASSERT_NO_FATAL_FAILURE(saveKilledMidWrite(other));
  const std::vector<std::string> lookAlike{".other.tmp", ".other.tmp12-", ".other.tmpx-1", "other.tmp5-1",
                                           ".other.tmp" + std::to_string(alive) + "-1"};
  for (const std::string& name : lookAlike) std::ofstream(root() / name) << "user's";
  EXPECT_EQ(uni::removeStaleTemporaries(root().string()), 1);
  ::close(held);
  std::vector<std::string> left = live;
  left.insert(left.end(), lookAlike.begin(), lookAlike.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folderNames(root()), left);
  // Its writer gone, the lock is free.
  EXPECT_EQ(uni::removeStaleTemporaries(root().string()), 1);
}

// `work` in a child run as kUser, a member of the shared group; its answer.
std::string asUser(const std::function<std::string()>& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const korva_test::AsUser user;
    const std::string answer = user.became() ? work() : "could not become the user";
    (void)!::write(pipe[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string answer;
  char block[512];
  for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) > 0;)
    answer.append(block, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

// A file the user may write in a folder the user may not change: the save
// is refused with the folder named as the cause, the file and the folder
// as they were. In a folder of the group the save goes through and the file
// stays the group's.
TEST_F(ReplaceFileTest, AFolderTheUserMayNotChangeIsNamedAsTheCause) {
  if (const std::string refusal = korva_test::secondUserRefusal(root() / "probe"); !refusal.empty())
    GTEST_SKIP() << refusal;
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::vector<korva_test::SharedFolderCase> cases = korva_test::foldersThatRefuseTheUser();
  cases.push_back({"a group's file in the group's folder", 0775, kOtherUser, 0664, kOtherUser, ""});
  int index = 0;
  for (const korva_test::SharedFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root() / ("folder" + std::to_string(index++));
    const fs::path file = folder / "shared.xml";
    fs::create_directory(folder);
    std::ofstream(file) << "theirs";
    ASSERT_TRUE(korva_test::shareAs(c, folder, file));
    const std::string told = asUser([&file] {
      const std::error_code error = uni::replaceFileContent(file.string(), "mine");
      return error ? uni::saveFailureText(file.string(), error) : std::string("saved");
    });
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, kSharedGroup);
    EXPECT_EQ(status.st_mode & 07777, c.fileMode);
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"shared.xml"});
    if (c.cause.empty()) {
      EXPECT_EQ(told, "saved");
      EXPECT_EQ(fileContents(file), "mine");
      continue;
    }
    EXPECT_EQ(fileContents(file), "theirs");
    EXPECT_EQ(told, "'" + file.string() + "' could not be written: " + korva_test::causeNaming(c, folder));
  }
}

}  // namespace
