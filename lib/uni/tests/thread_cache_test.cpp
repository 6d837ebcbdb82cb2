// Per-thread caches: one object per thread, freed when the thread ends, and
// none afterwards for code that runs later in the thread's exit (as a
// static destructor runs after the main thread's thread-local ones).
#include "uni/thread_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_cachedObjects{0};

struct CachedObject {
  CachedObject() { ++g_cachedObjects; }
  ~CachedObject() { --g_cachedObjects; }
  CachedObject(const CachedObject&) = delete;
  CachedObject& operator=(const CachedObject&) = delete;
  int uses = 0;
};

TEST(ThreadCache, OneObjectPerThreadFreedWhenTheThreadEnds) {
  CachedObject* mine = uni::threadCache<CachedObject>();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(uni::threadCache<CachedObject>(), mine);
  const int before = g_cachedObjects.load();
  CachedObject* other = nullptr;
  std::thread([&] {
    other = uni::threadCache<CachedObject>();
    EXPECT_EQ(g_cachedObjects.load(), before + 1);
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(g_cachedObjects.load(), before);
}

// Made before the cache, so destroyed after it when the thread ends: what
// it asks for then is null, and nothing new is made.
struct LateCacheUser {
  ~LateCacheUser() {
    seen = uni::threadCache<CachedObject>();
    aliveAfter = g_cachedObjects.load();
  }
  static inline CachedObject* seen = reinterpret_cast<CachedObject*>(1);
  static inline int aliveAfter = -1;
};

TEST(ThreadCache, CodeRunAfterTheThreadsStorageIsGoneGetsNone) {
  const int before = g_cachedObjects.load();
  std::thread([] {
    thread_local LateCacheUser late;
    (void)late;
    uni::threadCache<CachedObject>()->uses = 1;
  }).join();
  EXPECT_EQ(LateCacheUser::seen, nullptr);
  EXPECT_EQ(LateCacheUser::aliveAfter, before);
}

}  // namespace
