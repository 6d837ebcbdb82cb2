// A scope that keeps a board's DMA-UART usable while it lives: it opens the
// DMA-UART and starts its channel 0 where needed, and at its end undoes only
// what it did itself, so a DMA-UART that a host program or an enclosing scope
// opened or started stays so. Besides the DMA path the creator may send and
// receive single bytes through the board's UART registers (BAR 2).
//
// Creators run inside an exported call that holds the API lock; the scope
// takes the DMA-UART lock of the exported DMA-UART calls (after the API lock,
// never the other way round) while it opens and while it closes, not for its
// lifetime, so scopes of one board nest.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace korva_trace::uart_fields {
struct BoardNo;
}

namespace uart {

class ScopedUartAccess {
 public:
  // Opens at once; the outcome is read with isOpen and getOpenResult. The
  // board index is not checked here: the DMA-UART operations do it. An
  // exception of those operations passes out, and no scope exists then.
  explicit ScopedUartAccess(std::int32_t boardno);
  // Closes, whatever the open returned.
  ~ScopedUartAccess();
  ScopedUartAccess(const ScopedUartAccess&) = delete;
  ScopedUartAccess& operator=(const ScopedUartAccess&) = delete;

  // True from a successful open until the scope ends.
  bool isOpen() const noexcept { return m_isopen; }
  // 0, or the code of the step that made the open fail.
  std::int32_t getOpenResult() const noexcept { return m_openresult; }

  // Sends the bytes in order through the transmit registers, then waits
  // delayAfterUs. 0, or 100010 when the transmitter does not become ready
  // within 500 polls of 100 us (one budget for the wait after a byte and the
  // wait before the next), or a register access fails. No bytes: no
  // register access, only the wait.
  std::int32_t writeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t delayAfterUs);
  // Waits for a received byte: (0, the receive register with the byte in
  // bits 7..0), or (100010, 0) when none arrived within 100 polls of 100 us
  // (1 poll with simulated boards) or the register cannot be read.
  std::pair<std::int32_t, std::uint32_t> waitNotBusy();
  // Drops waiting input: reads the receive register until it reports no
  // byte waiting, (0, that value). (100010, 0) when a read fails or input
  // is still waiting after 1000 reads.
  std::pair<std::int32_t, std::uint32_t> waitBusy();

 private:
  friend struct korva_trace::uart_fields::BoardNo;

  std::int32_t open();
  void close() noexcept;

  std::int32_t m_boardno;
  bool m_wasopen = false;     // the DMA-UART was open before the scope
  bool m_wasstarted = false;  // ... and started
  bool m_isopen = false;
  std::int32_t m_openresult = 0;
};

}  // namespace uart
