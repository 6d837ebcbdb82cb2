/*
 * Operates a DS2482 1-Wire bridge through the board's I2C transport: it starts line resets, writes
 * and reads registers, and polls the status until the bridge is idle. The public functions open a
 * trace and hand their work to onBridge, which looks up the transport for that call. Starting an
 * action and waiting for its end are separate calls, so a reset has to be followed by a line check
 * before its outcome is used.
 */
#include "Ds2482.h"

#include "I2CAccess.h"
#include "I2CReporting.h"
#include "WaitClock.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kDs2482Attempts = 201;
// The longest a 1-Wire reset keeps the bridge busy (reset low and presence
// detect at standard speed, about 1.2 ms), with margin: a line check polls
// at least this long, however fast the transport answers.
constexpr std::int64_t kOneWireResetNs = 2'000'000;

// Callers pass the 8-bit bus form while the transport is given the 7-bit one: 0x30 becomes 0x18.
std::uint8_t transportAddress(int devadr) { return static_cast<std::uint8_t>(devadr >> 1); }

// The poll of the status register. With `writesPointer` the read pointer is
// set first and again after every failed read; without it only the status
// is read.
template <class Scope>
int pollLineIdle(Scope& trace, i2c::IfI2CAccess& transport, int devadr, int i2cclk, bool writesPointer) {
  using namespace i2c_generic::DS2482;
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t start = clock.nowNs();
  const std::uint8_t address = transportAddress(devadr);
  const auto mask = static_cast<std::uint32_t>(i2cclk);
  bool pointerOnStatus = !writesPointer;
  std::uint8_t status = 0;
  int last = 0;
  for (int pass = 1;; ++pass) {
    // Once the pointer is known to be on the status register, further passes just read, which
    // saves a write per poll.
    if (!pointerOnStatus) last = transport.writeCommandByte(address, mask, kSetReadPointer, kStatusRegister);
    if (pointerOnStatus || last == 0) {
      last = transport.readByte(address, mask, status);
      // Without writesPointer this stays true even after a failed read, so the fast check never
      // moves the pointer.
      pointerOnStatus = !writesPointer || last == 0;
    }
    if ((status & kStatusBusy) == 0) break;
    // Giving up needs both limits: at least 201 passes and at least 2 ms. A fast transport goes on
    // polling past pass 201 until the time is up, yielding between reads; a slow one still gets
    // its 201 passes.
    if (pass >= kDs2482Attempts) {
      if (clock.nowNs() - start >= kOneWireResetNs) break;
      clock.yield();
    }
  }
  // A failed last transfer takes precedence over the busy bit, since status may then hold an older
  // reading. ERR_GET_VALUE thus means that the bridge answered but was still busy.
  if (last != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  if (status & kStatusBusy) return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  return ERR_NONE;
}

// Writes the "Call" record and runs `operation` on the board's transport;
// 100010, with nothing sent, when the board has none.
template <class Scope, class Operation>
int onBridge(Scope& trace, int boardno, Operation&& operation) {
  korva_i2c::writeCallRecord(trace);
  // The local shared pointer keeps the transport alive until the operation has returned.
  const std::shared_ptr<i2c::IfI2CAccess> transport = getBoardI2CAccess(boardno);
  if (!transport) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  return operation(*transport);
}

}  // namespace

namespace i2c_generic::DS2482 {

// Starts the reset and returns without waiting for it to finish. The command is issued once, and
// the transport's code is passed on.
int OW_ResetLine(int boardno, int devadr, int i2cclk) {
  korva_trace::Ds2482LineTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::DS2482::OW_ResetLine",
                                     boardno, devadr, i2cclk);
  return onBridge(trace, boardno, [&](i2c::IfI2CAccess& transport) {
    return korva_i2c::reportResult(
        trace, transport.writeByte(transportAddress(devadr), static_cast<std::uint32_t>(i2cclk), kOneWireReset));
  });
}

int OW_SetRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr) {
  korva_trace::Ds2482RegisterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::DS2482::OW_SetRegister",
                                         boardno, devadr, regadr);
  // A single byte goes out with no value after it, which suits selecting or triggering something
  // but not storing a value.
  return onBridge(trace, boardno, [&](i2c::IfI2CAccess& transport) {
    return korva_i2c::reportResult(
        trace, transport.writeByte(transportAddress(devadr), static_cast<std::uint32_t>(i2cclk), regadr));
  });
}

int OW_WriteRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr, std::uint8_t regvalue) {
  korva_trace::Ds2482WriteRegisterTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                              "i2c_generic::DS2482::OW_WriteRegister", boardno, devadr, regadr,
                                              regvalue);
  return onBridge(trace, boardno, [&](i2c::IfI2CAccess& transport) {
    return korva_i2c::reportResult(
        trace,
        transport.writeCommandByte(transportAddress(devadr), static_cast<std::uint32_t>(i2cclk), regadr, regvalue));
  });
}

int OW_ReadRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr, std::uint8_t* regvalue) {
  korva_trace::Ds2482RegisterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::DS2482::OW_ReadRegister",
                                         boardno, devadr, regadr);
  return onBridge(trace, boardno, [&](i2c::IfI2CAccess& transport) -> int {
    // A null target gives the same code as a board without a transport, and nothing is sent in
    // either case.
    if (regvalue == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
    const std::uint8_t address = transportAddress(devadr);
    const auto mask = static_cast<std::uint32_t>(i2cclk);
    std::uint8_t value = 0;
    int failed = 0;
    const int rc = korva_i2c::retryTransfer(kDs2482Attempts, failed, [&] {
      // Pointer write and read are repeated as a pair, because after a failure the pointer's
      // position is no longer certain.
      if (int step = transport.writeCommandByte(address, mask, kSetReadPointer, regadr)) return step;
      return transport.readByte(address, mask, value);
    });
    // The transport's own code is replaced here, and the caller's variable keeps its old value.
    if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
    *regvalue = value;
    return ERR_NONE;
  });
}

int OW_CheckLine(int boardno, int devadr, int i2cclk) {
  korva_trace::Ds2482LineTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::DS2482::OW_CheckLine",
                                     boardno, devadr, i2cclk);
  return onBridge(trace, boardno,
                  [&](i2c::IfI2CAccess& transport) { return pollLineIdle(trace, transport, devadr, i2cclk, true); });
}

// The read pointer must already be on the status register, as it is after a 1-Wire reset command.
// Otherwise the busy bit would be taken from some other register's content.
int OW_CheckLine_Fast(int boardno, int devadr, int i2cclk) {
  korva_trace::Ds2482LineTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::DS2482::OW_CheckLine_Fast",
                                     boardno, devadr, i2cclk);
  return onBridge(trace, boardno,
                  [&](i2c::IfI2CAccess& transport) { return pollLineIdle(trace, transport, devadr, i2cclk, false); });
}

}  // namespace i2c_generic::DS2482
