// The scoped board UART access over a DMA-UART double: what the scope opens
// and starts, what its end undoes, what a failure leaves, and that every
// DMA-UART call runs under the DMA-UART lock of the exported calls.
#include "scoped_uart_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "ApiErrorCodes.h"
#include "dma_uart_double.h"
#include "korva_core/Seams.h"
#include "korva_test/captured_dev_log.h"
#include "vmpxi_api.h"

namespace uart_test {
namespace {

using uart::ScopedUartAccess;
using Calls = std::vector<std::string>;

class ScopedUartAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_seams::clearAllSeams();
    uart.probeLock = true;
    uart.install();
  }
  void TearDown() override {
    EXPECT_EQ(uart.unlockedCalls, Calls{}) << "calls without the DMA-UART lock";
    korva_seams::clearAllSeams();
  }
  // Board 0's DMA-UART: open, started.
  std::pair<bool, bool> state() const { return {uart.uartOpen[0], uart.started[0]}; }
  // The calls since the last look.
  Calls takeCalls() { return std::exchange(uart.calls, {}); }

  DmaUartDouble uart;
  korva_test::CapturedDevLog log{LogOnError};
};

const Calls kOpenCalls = {"isOpen", "isStarted", "open", "start 0"};

TEST_F(ScopedUartAccessTest, AUartTheHostOpenedAndStartedIsLeftAsItWas) {
  ASSERT_EQ(VeMaOpenDmaUart(0), 0);
  ASSERT_EQ(VeMaStartDmaUart(0, 0), 0);
  takeCalls();
  {
    ScopedUartAccess scope(0);
    EXPECT_TRUE(scope.isOpen());
    EXPECT_EQ(scope.getOpenResult(), 0);
    EXPECT_EQ(takeCalls(), kOpenCalls);
  }
  EXPECT_EQ(takeCalls(), Calls{}) << "the end neither stops nor closes";
  EXPECT_EQ(state(), std::make_pair(true, true));
}

TEST_F(ScopedUartAccessTest, AClosedUartIsOpenAndRunningForTheScopeAndClosedAfter) {
  {
    ScopedUartAccess scope(0);
    EXPECT_TRUE(scope.isOpen());
    EXPECT_EQ(scope.getOpenResult(), 0);
    EXPECT_EQ(state(), std::make_pair(true, true));
    EXPECT_EQ(takeCalls(), kOpenCalls);
  }
  EXPECT_EQ(takeCalls(), (Calls{"stop 0", "close"}));
  EXPECT_EQ(state(), std::make_pair(false, false));
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(ScopedUartAccessTest, AnOpenUartIsStartedForTheScopeAndStaysOpen) {
  ASSERT_EQ(VeMaOpenDmaUart(0), 0);
  takeCalls();
  {
    ScopedUartAccess scope(0);
    EXPECT_TRUE(scope.isOpen());
    EXPECT_EQ(state(), std::make_pair(true, true));
  }
  EXPECT_EQ(takeCalls(), (Calls{"isOpen", "isStarted", "open", "start 0", "stop 0"}));
  EXPECT_EQ(state(), std::make_pair(true, false));
}

TEST_F(ScopedUartAccessTest, ARefusedStartClosesWhatTheScopeOpened) {
  uart.startFailure = ERR_INVALID_IOCTL;
  {
    ScopedUartAccess scope(0);
    EXPECT_FALSE(scope.isOpen());
    EXPECT_EQ(scope.getOpenResult(), ERR_INVALID_IOCTL);
    EXPECT_EQ(state(), std::make_pair(false, false)) << "closed before the constructor returns";
    EXPECT_EQ(takeCalls(), (Calls{"isOpen", "isStarted", "open", "start 0", "close"}));
  }
  EXPECT_EQ(state(), std::make_pair(false, false));
  EXPECT_EQ(log.texts(),
            (Calls{"Entering uart::ScopedUartAccess::open( int m_boardno = 0,) : ERR_INVALID_IOCTL (0x0305)",
                   "... exiting uart::ScopedUartAccess::open."}));

  // A DMA-UART the host opened stays open.
  ASSERT_EQ(VeMaOpenDmaUart(0), 0);
  { ScopedUartAccess scope(0); }
  EXPECT_EQ(state(), std::make_pair(true, false));
}

TEST_F(ScopedUartAccessTest, AFailedOpenKeepsItsCodeAndChangesNothing) {
  const struct Case {
    const char* name;
    int boardCount;
    int board;
    bool boardOpen;
    int openFailure;
    int result;
  } cases[] = {
      {"no boards", 0, 0, true, 0, ERR_BOARD_NOT_FOUND},
      {"board index at the board count", 1, 1, true, 0, ERR_INVALID_BOARD_NO},
      {"negative board index", 1, -1, true, 0, ERR_INVALID_BOARD_NO},
      {"board not open", 1, 0, false, 0, ERR_BOARD_NOT_OPEN},
      {"receive ring not set up", 1, 0, true, ERR_BUFFER_NOT_ASSIGNED, ERR_BUFFER_NOT_ASSIGNED},
      {"driver refuses the opening", 1, 0, true, ERR_INVALID_IOCTL, ERR_INVALID_IOCTL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uart.boardCount = c.boardCount;
    uart.boardOpen[0] = c.boardOpen;
    uart.openFailure = c.openFailure;
    {
      ScopedUartAccess scope(c.board);
      EXPECT_FALSE(scope.isOpen());
      EXPECT_EQ(scope.getOpenResult(), c.result);
    }
    EXPECT_EQ(state(), std::make_pair(false, false));
    EXPECT_EQ(uart.started[1] || uart.uartOpen[1], false);
  }
}

TEST_F(ScopedUartAccessTest, NestedScopesLeaveTheUartToTheOuterOne) {
  {
    ScopedUartAccess outer(0);
    ASSERT_TRUE(outer.isOpen());
    takeCalls();
    {
      ScopedUartAccess inner(0);
      EXPECT_TRUE(inner.isOpen());
    }
    EXPECT_EQ(takeCalls(), kOpenCalls) << "the inner end changes nothing";
    EXPECT_EQ(state(), std::make_pair(true, true));
  }
  EXPECT_EQ(takeCalls(), (Calls{"stop 0", "close"}));
  EXPECT_EQ(state(), std::make_pair(false, false));
}

TEST_F(ScopedUartAccessTest, ExceptionsOfTheUartCalls) {
  // Raised while opening: no scope exists, nothing closes.
  korva_seams::isDmaUartOpen.refill([](int, bool&) -> int { throw std::runtime_error("Singleton not instantiated"); });
  EXPECT_THROW(ScopedUartAccess scope(0), std::runtime_error);
  EXPECT_EQ(takeCalls(), Calls{});

  // Raised while closing (the board manager gone before the last owner let
  // the scope go): written, not passed out of the scope's end.
  uart.install();
  auto scope = std::make_unique<ScopedUartAccess>(0);
  ASSERT_TRUE(scope->isOpen());
  korva_seams::stopDmaUart.refill([](int, int) -> int { throw std::runtime_error("Singleton not instantiated"); });
  scope.reset();
  const Calls texts = log.texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2],
            "Entering uart::ScopedUartAccess::close( int m_boardno = 0,) : Singleton not instantiated");
  EXPECT_EQ(texts.back(), "... exiting uart::ScopedUartAccess::close.");
}

}  // namespace
}  // namespace uart_test
