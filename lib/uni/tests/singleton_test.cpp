// The singleton holder's creation, access and release rules.
#include "uni/singleton.h"

#include <gtest/gtest.h>

namespace {

// Counts its living objects, so that the test can tell when the singleton holder really destroys
// one. The holder's state is static, so the steps below build on each other in order.
struct Counted {
  explicit Counted(int v = 7) : value(v) { ++alive; }
  ~Counted() { --alive; }
  int value;
  static inline int alive = 0;
};
using Holder = uni::Singleton<Counted>;

TEST(Singleton, AccessCreationAndRelease) {
  EXPECT_FALSE(Holder::exists());
  try {
    Holder::getInstance();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Singleton not instantiated");
  }
  EXPECT_EQ(Holder::createInstance(3).value, 3);
  try {
    Holder::createInstance(4);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CreateInstance called more than once.");
  }
  // The refused second creation left the first object in place.
  EXPECT_EQ(Holder::getInstance().value, 3);

  auto kept = Holder::getShared();
  Holder::releaseInstance();
  EXPECT_FALSE(Holder::exists());
  EXPECT_EQ(Counted::alive, 1);  // still held by `kept`
  kept.reset();
  EXPECT_EQ(Counted::alive, 0);

  // Created without arguments, the object takes the default 7, which also shows that the old 3 is
  // gone.
  EXPECT_EQ(Holder::getOrCreateInstance().value, 7);
  Holder::releaseInstance();
}

}  // namespace
