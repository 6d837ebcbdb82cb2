// A DMA-UART double behind the DMA-UART seams: boards that exist and are
// open or not, per board a DMA-UART with one channel that is open and
// started or not, refusals to script, and a log of the calls
// ("isOpen", "isStarted", "open", "start 0", "stop 0", "close"). The state
// is plain data: only the DMA-UART lock keeps two threads apart.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace uart_test {

class DmaUartDouble {
 public:
  static constexpr int kBoards = 4;

  int boardCount = 1;
  std::array<bool, kBoards> boardOpen{true, true, true, true};
  std::array<bool, kBoards> uartOpen{};
  std::array<bool, kBoards> started{};
  // Answered by the opening (1792, 773) and by the start of channel 0.
  int openFailure = 0;
  int startFailure = 0;
  // With probeLock, the calls that ran while no thread held the DMA-UART
  // lock.
  bool probeLock = false;
  std::vector<std::string> unlockedCalls;
  std::vector<std::string> calls;

  // Fills the six DMA-UART seams with this double.
  void install();

 private:
  int boardCheck(int board) const;
  int channelCheck(int board, int channel) const;
  void note(const std::string& call);
};

}  // namespace uart_test
