// The common services: result names, bounded formatting and log lines,
// owner records, waits and user memory.
#include <gtest/gtest.h>

#include <string>

#include "board_fixture.h"
#include "korva/korva_common.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace {

using korva_test::TraceLines;

TEST(KorvaResultName, KnowsBothRunsAndCallsTheRestHumbug) {
  const struct {
    std::uint32_t code;
    const char* name;
  } cases[] = {{511, "humbug"},
               {512, "ApiSuccess"},
               {544, "ApiOverwrite"},
               {553, "ApiUartIntError"},
               {554, "humbug"},
               {767, "humbug"},
               {768, "ApiAddressConversionError"},
               {784, "ApiInterruptedSystemCall"},
               {807, "ApiUnalignedBARAccess"},
               {811, "ApiCanOutNotRunning"},
               {812, "humbug"},
               {0xFFFFFFFF, "humbug"}};
  for (const auto& c : cases) EXPECT_STREQ(korva::result_name(c.code), c.name) << c.code;
}

TEST(KorvaFormat, CutsAndAlwaysTerminates) {
  char buffer[8];
  EXPECT_EQ(korva::format(buffer, sizeof buffer, "korva%d", 12345), 10);
  EXPECT_STREQ(buffer, "korva12");
  kos::FatalTrap trap;
  EXPECT_THROW(korva::format(buffer, 0, "x"), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_FORMAT_SIZE);
}

TEST(KorvaLog, CutsLinesAt127AndCarriesTheDeviceNumber) {
  TraceLines trace;
  korva::t_log log;
  log.device_number = 3;
  const std::string longer(200, 'x');
  korva::log_error(&log, "%s", longer.c_str());
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0], std::string(127, 'x'));
  EXPECT_EQ(trace.devices[0], 3u);
}

TEST(KorvaLog, WritesOnlyTheEnabledLevels) {
  TraceLines trace;
  kos::setTraceSink(&trace, kos::TRACE_WARNING);
  korva::t_log log;
  korva::log_debug(&log, "debug");
  korva::log_warning(&log, "warning");
  korva::log_error(&log, "error");
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"warning"}));
}

struct Context {
  korva::t_owner owner;
  int gone = 0;
};

void owner_gone(korva::t_owner* o) {
  reinterpret_cast<Context*>(o)->gone++;
  korva::owner_release(o);
}
const korva::t_owner_ops kOwnerOps = {nullptr, nullptr, owner_gone};

TEST(KorvaOwners, BelongToTheProcessThatClaimedThemUntilItGoes) {
  kos::FatalTrap trap;
  korva::t_owner_registry registry;
  Context a, b;
  a.owner.ops = b.owner.ops = &kOwnerOps;
  korva::owner_registry_add(&registry, &a.owner);
  korva::owner_registry_add(&registry, &b.owner);
  EXPECT_THROW(korva::owner_registry_add(&registry, &a.owner), kos::FatalError);
  EXPECT_FALSE(korva::owner_registry_any_owned(&registry));
  {
    kos::ProcessScope p(10);
    EXPECT_TRUE(korva::owner_claim_or_check(&a.owner));
    EXPECT_TRUE(korva::owner_claim_or_check(&a.owner));
  }
  {
    kos::ProcessScope p(20);
    EXPECT_FALSE(korva::owner_claim_or_check(&a.owner));
    EXPECT_TRUE(korva::owner_claim_or_check(&b.owner));
    EXPECT_THROW(korva::owner_release(&a.owner), kos::FatalError);
    EXPECT_EQ(kos::lastFatal().code, korva::FATAL_OWNER_RELEASED_BY_OTHER);
  }
  EXPECT_TRUE(korva::owner_registry_any_owned(&registry));
  {
    kos::ProcessScope p(10);
    korva::owner_gone_for_current_process(&registry);
  }
  EXPECT_EQ(a.gone, 1);
  EXPECT_EQ(b.gone, 0);
  EXPECT_TRUE(korva::owner_registry_any_owned(&registry));
  EXPECT_THROW(korva::owner_assert_free(&b.owner), kos::FatalError);
  {
    kos::ProcessScope p(20);
    korva::owner_release(&b.owner);
  }
  korva::owner_registry_remove(&registry, &a.owner);
  korva::owner_registry_remove(&registry, &b.owner);
  EXPECT_THROW(korva::owner_registry_remove(&registry, &a.owner), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_OWNER_NOT_LISTED);
}

struct Flag {
  bool ready = false;
  int evaluated = 0;
};

bool ready(void* argument) {
  auto* f = static_cast<Flag*>(argument);
  ++f->evaluated;
  return f->ready;
}

TEST(KorvaWaits, ReturnAtOnceWhenThePredicateHoldsAndWithoutTheLockWhenAlerted) {
  kos::ManualClock clock;
  TraceLines trace;
  korva::t_log log;
  korva::t_wait_event wait;
  Flag flag;
  wait.predicate = ready;
  wait.argument = &flag;
  wait.log = &log;
  kos::WaitLock lock;
  korva::t_wait_outcome outcome;
  flag.ready = true;
  lock.acquire();
  EXPECT_EQ(korva::wait_with_wait_lock(&wait, &lock, &outcome), kos::STATUS_SUCCESS);
  EXPECT_EQ(outcome.sleeps, 0u);
  lock.release();
  flag.ready = false;
  kos::alertThread(kos::currentThread());
  lock.acquire();
  EXPECT_EQ(korva::wait_with_wait_lock(&wait, &lock, &outcome), kos::STATUS_ALERTED);
  EXPECT_TRUE(outcome.interrupted);
  EXPECT_EQ(outcome.sleeps, 1u);
  EXPECT_TRUE(trace.has("KeWaitForSingleObject: interrupted"));
  // The lock is free again: taking it does not deadlock.
  lock.acquire();
  lock.release();
}

TEST(KorvaWaits, ASignalWakesTheWaiterWhichChecksAgain) {
  kos::ManualClock clock;
  korva::t_wait_event wait;
  Flag flag;
  wait.predicate = ready;
  wait.argument = &flag;
  kos::SpinLock lock;
  korva::t_wait_outcome outcome;
  struct Arm {
    Flag* flag;
    korva::t_wait_event* wait;
  } arm{&flag, &wait};
  kos::Timer timer(
      [](void* c) {
        auto* a = static_cast<Arm*>(c);
        a->flag->ready = true;
        korva::wait_signal(a->wait);
      },
      &arm);
  timer.start(1);
  lock.acquire();
  EXPECT_EQ(korva::wait_with_spin_lock(&wait, &lock, &outcome), kos::STATUS_SUCCESS);
  lock.release();
  EXPECT_EQ(outcome.sleeps, 1u);
  EXPECT_EQ(flag.evaluated, 2);
}

class KorvaMem : public testing::Test {
 protected:
  void SetUp() override {
    region_ = static_cast<std::uint8_t*>(
        plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
    mem_.log = &log_;
  }
  void TearDown() override {
    korva::t_mem_unlock(&mem_);
    plat::VirtualFree(region_, 0, plat::MEM_RELEASE);
  }
  korva::t_log log_;
  korva::t_mem mem_;
  std::uint8_t* region_ = nullptr;
};

TEST_F(KorvaMem, ReadsAndWritesOnlyInsideTheLockedRange) {
  ASSERT_EQ(korva::t_mem_lock(&mem_, reinterpret_cast<std::uint64_t>(region_ + 8), 16, true), kos::STATUS_SUCCESS);
  EXPECT_EQ(korva::t_mem_length(&mem_), 16u);
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_TRUE(korva::t_mem_write(&mem_, 12, bytes, 4));
  EXPECT_EQ(region_[8 + 15], 4);
  EXPECT_FALSE(korva::t_mem_write(&mem_, 13, bytes, 4));
  std::uint8_t out[4] = {};
  EXPECT_FALSE(korva::t_mem_read(&mem_, 16, out, 0));  // offset equal to the length
  EXPECT_TRUE(korva::t_mem_read(&mem_, 12, out, 4));
  EXPECT_EQ(out[3], 4);
  korva::t_mem_unlock(&mem_);
  EXPECT_EQ(korva::t_mem_length(&mem_), 0u);
}

TEST_F(KorvaMem, AnInvalidAddressFailsWithTheExceptionCodeAndLocksNothing) {
  TraceLines trace;
  std::uint8_t stack[16];
  EXPECT_EQ(korva::t_mem_lock(&mem_, reinterpret_cast<std::uint64_t>(stack), 16, false), kos::STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(mem_.mdl, nullptr);
  EXPECT_TRUE(trace.has("t_mem_init_usermem(): MmProbeAndLockPages() failed; status " +
                        std::to_string(kos::STATUS_ACCESS_VIOLATION)));
  EXPECT_EQ(korva::t_mem_lock(&mem_, reinterpret_cast<std::uint64_t>(region_), std::uint64_t{1} << 32, false),
            kos::STATUS_UNSUCCESSFUL);
  EXPECT_TRUE(trace.has("t_mem_init_usermem(): ridiculously large buffer (4294967296)"));
  kos::failNextSystemMapping();
  EXPECT_EQ(korva::t_mem_lock(&mem_, reinterpret_cast<std::uint64_t>(region_), 16, true), kos::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(mem_.mdl, nullptr);
  EXPECT_EQ(kos::poolOutstanding(0x4C444D4B), 0u);
}

}  // namespace
