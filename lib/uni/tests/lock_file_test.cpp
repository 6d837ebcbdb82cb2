// The lock file's exclusivity (within and across processes), its content,
// the take-over of leftovers and its removal.
#include "uni/lock_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva_test/plat_root.h"

namespace {

namespace fs = std::filesystem;

// Checks the life of a lock file: taken, refused to others, removed by unlock, or left behind and
// taken over. Every test locks the same name under the fixture's root, so separate calls to lock()
// compete for one file, whose content shows who holds it.
class LockFileTest : public korva_test::PlatRootFixture {
 protected:
  std::shared_ptr<uni::LockFile> lock() { return uni::createLockFile(root().string(), "VelmarisKorvaAPI"); }
  fs::path lockPath() const { return root() / "_VelmarisKorvaAPI.lock_file"; }

  std::string content() const {
    std::ifstream in(lockPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void leaveFile(const std::string& text) const { std::ofstream(lockPath(), std::ios::binary) << text; }

  // The id is padded to ten characters and followed by a newline, so the text is 11 bytes for any
  // id of up to ten digits.
  static std::string ownPidText() {
    char text[32];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    return text;
  }
};

TEST_F(LockFileTest, FreshLockHoldsPidUntilUnlockRemovesFile) {
  auto held = lock();
  ASSERT_TRUE(held->isLocked());
  EXPECT_FALSE(held->hadStaleContent());
  EXPECT_EQ(content(), ownPidText());
  EXPECT_EQ(content().size(), 11u);

  held->unlock();
  EXPECT_FALSE(held->isLocked());
  EXPECT_FALSE(fs::exists(lockPath()));
  held->unlock();  // an unlocked object does nothing
  EXPECT_FALSE(fs::exists(lockPath()));
}

TEST_F(LockFileTest, SecondObjectInSameProcessIsRefused) {
  auto first = lock();
  ASSERT_TRUE(first->isLocked());
  auto second = lock();
  EXPECT_FALSE(second->isLocked());
  second->unlock();  // must not remove the holder's file
  EXPECT_EQ(content(), ownPidText());

  first->unlock();
  // This temporary is dropped at the end of the statement, which frees the lock again.
  EXPECT_TRUE(lock()->isLocked());
}

TEST_F(LockFileTest, OtherProcessIsRefusedWhileHeldAndGetsItAfterUnlock) {
  auto childGetsLock = [this] {
    pid_t child = ::fork();
    // The child answers through its exit status, and _exit keeps it from running the parent's
    // remaining tests and exit handlers.
    if (child == 0) ::_exit(lock()->isLocked() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as not having got the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  auto held = lock();
  ASSERT_TRUE(held->isLocked());
  EXPECT_FALSE(childGetsLock());
  EXPECT_EQ(content(), ownPidText());  // the refused child left it alone

  held->unlock();
  EXPECT_TRUE(childGetsLock());
}

TEST_F(LockFileTest, LeftoverFileIsTakenOver) {
  struct Case {
    const char* name;
    std::string leftover;
    // Only a leftover with content is flagged; an empty file is taken over silently.
    bool flaggedStale;
  };
  const Case cases[] = {
      {"old owner's id", "     99999\n", true},
      {"longer junk", std::string(300, 'x'), true},
      {"empty file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    leaveFile(c.leftover);
    auto held = lock();
    ASSERT_TRUE(held->isLocked());
    EXPECT_EQ(held->hadStaleContent(), c.flaggedStale);
    // An exact match shows that the old content was cut off: writing 11 bytes over the 300 would
    // leave 289 behind.
    EXPECT_EQ(content(), ownPidText());
    held->unlock();
  }
}

TEST_F(LockFileTest, DroppedLockReleasesHandleButKeepsFile) {
  lock().reset();  // dropped while locked, without unlock
  ASSERT_TRUE(fs::exists(lockPath()));
  auto next = lock();
  EXPECT_TRUE(next->isLocked());
  // The id left by the dropped lock counts as stale content, even though it is this process's own.
  EXPECT_TRUE(next->hadStaleContent());
}

TEST_F(LockFileTest, MissingFolderGivesUnlockedObject) {
  auto held = uni::createLockFile((root() / "no" / "such").string(), "VelmarisKorvaAPI");
  // Failure is told by isLocked(), not by a null pointer, so callers can query the result either
  // way.
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->isLocked());
}

}  // namespace
