// The power-object list: construction order to start, reverse to stop, the
// first failure ends a pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_fatal.h"
#include "korva/korva_power.h"

namespace {

// This list is at file scope because the callbacks in kOps are plain functions with no state of
// their own. It outlives each test, so SetUp has to clear it.
std::vector<std::string> calls;

// of() casts the address of power back to the whole Object, so power must stay the first member.
struct Object {
  korva::t_power power;
  kos::NTSTATUS answer = kos::STATUS_SUCCESS;
};

Object* of(korva::t_power* p) { return reinterpret_cast<Object*>(p); }
// The call is recorded before the answer is returned, so an object that fails still shows up in
// calls.
kos::NTSTATUS note(korva::t_power* p, const char* what) {
  calls.push_back(std::string(what) + " " + p->name);
  return of(p)->answer;
}

const korva::t_power_ops kOps = {
    nullptr,
    nullptr,
    [](korva::t_power* p) { return note(p, "prepare"); },
    [](korva::t_power* p) { note(p, "release"); },
    [](korva::t_power* p) { return note(p, "suspend"); },
    [](korva::t_power* p) { return note(p, "resume"); },
};

class KorvaPower : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      objects_[i].power.ops = &kOps;
      objects_[i].power.name = names[i];
      // SetUp registers in array order, so "one" is the first to start and the last to stop in the
      // expectations.
      korva::power_register(&list_, &objects_[i].power);
    }
  }
  Object objects_[3];
  korva::t_log log_;
  korva::t_power_list list_{nullptr, nullptr, 0, &log_};
};

TEST_F(KorvaPower, AFailingSecondObjectStopsThePreparationButReleaseVisitsAll) {
  korva_test::TraceLines trace;
  objects_[1].answer = kos::STATUS_INSUFFICIENT_RESOURCES;
  EXPECT_EQ(korva::power_prepare_all(&list_), kos::STATUS_INSUFFICIENT_RESOURCES);
  // "three" was never prepared, yet it is released, so a release operation must cope with an
  // object whose prepare did not run.
  korva::power_release_all(&list_);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"prepare one", "prepare two", "release three", "release two", "release one"}));
  EXPECT_TRUE(trace.has("power: cannot prepare object \"two\""));
}

TEST_F(KorvaPower, ResumeRunsForwardAndSuspendBackward) {
  // With the first object failing, "resume one" is the only resume recorded. The answer is put
  // back before the backward pass.
  objects_[0].answer = kos::STATUS_UNSUCCESSFUL;
  EXPECT_EQ(korva::power_resume_all(&list_), kos::STATUS_UNSUCCESSFUL);
  objects_[0].answer = kos::STATUS_SUCCESS;
  EXPECT_EQ(korva::power_suspend_all(&list_), kos::STATUS_SUCCESS);
  EXPECT_EQ(calls, (std::vector<std::string>{"resume one", "suspend three", "suspend two", "suspend one"}));
}

TEST_F(KorvaPower, AnObjectJoinsOnceAndNeedsAnOperationTable) {
  kos::FatalTrap trap;
  EXPECT_THROW(korva::power_register(&list_, &objects_[1].power), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_POWER_REGISTERED_TWICE);
  korva::t_power bare;
  EXPECT_THROW(korva::power_register(&list_, &bare), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_POWER_WITHOUT_OPS);
  // Both refused registrations leave the count at the three objects from SetUp.
  EXPECT_EQ(list_.count, 3u);
}

TEST_F(KorvaPower, TheDumpNamesEveryObject) {
  korva_test::TraceLines trace;
  korva::power_dump(&list_);
  EXPECT_EQ(trace.lines[0], "3 power objects ...");
  EXPECT_TRUE(trace.has("  three"));
}

}  // namespace
