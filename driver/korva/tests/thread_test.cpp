// Files of several processes opened and closed on their own threads while
// their requests run: the handle counts per process, the board's open
// count, the owner records and the I2C bus owner stay consistent.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_results.h"

namespace {

using korva_test::BoardFixture;

struct Context {
  korva::t_owner owner;
  kos::WaitLock lock;  // the context's lock, taken around the claim
  int gone = 0;        // changed under the registry's lock by owner_gone
};

TEST(KorvaThreads, ProcessesComeAndGoWhileRequestsRun) {
  BoardFixture board;
  board.start();
  constexpr int kProcesses = 4, kRounds = 50;
  static const korva::t_owner_ops ops = {nullptr, nullptr, [](korva::t_owner* o) {
                                           reinterpret_cast<Context*>(o)->gone++;
                                           korva::owner_release(o);
                                         }};
  Context contexts[kProcesses];
  for (Context& c : contexts) {
    c.owner.ops = &ops;
    korva::owner_registry_add(&board.context()->owners, &c.owner);
  }
  std::vector<std::thread> threads;
  for (int p = 0; p < kProcesses; ++p) {
    threads.emplace_back([&, p] {
      kos::ProcessScope process(100 + p);
      for (int round = 0; round < kRounds; ++round) {
        kos::File* first = nullptr;
        kos::File* second = nullptr;
        ASSERT_EQ(kos::createFile(board.device(), &first), kos::STATUS_SUCCESS);
        ASSERT_EQ(kos::createFile(board.device(), &second), kos::STATUS_SUCCESS);
        contexts[p].lock.acquire();
        EXPECT_TRUE(korva::owner_claim_or_check(&contexts[p].owner));
        contexts[p].lock.release();
        korva::t_ioctl_data record = BoardFixture::record(5, {0xA0});
        std::size_t returned = 0;
        kos::deviceIoControl(first, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, &record, 32, &record, 32, &returned);
        record = BoardFixture::record(2, {1, 0x0C});
        EXPECT_EQ(kos::deviceIoControl(second, korva::KORVA_BAR_GET, &record, 32, &record, 32, &returned),
                  kos::STATUS_SUCCESS);
        kos::closeFile(first);  // may leave its transfer open: the cleanup frees the bus
        kos::closeFile(second);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (Context& c : contexts) {
    EXPECT_EQ(c.gone, kRounds);
    korva::owner_registry_remove(&board.context()->owners, &c.owner);
  }
  EXPECT_EQ(board.context()->requests.ioctl.board->open_count.load(), 0);
  for (const korva::t_process_handles& h : board.context()->handles) EXPECT_EQ(h.handles, 0u);
  EXPECT_EQ(board.context()->requests.ioctl.i2c->bus_owner, nullptr);
}

}  // namespace
