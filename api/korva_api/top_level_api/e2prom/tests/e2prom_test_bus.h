// The simulator entries as I2C buses for the EEPROM code: one that records
// every byte, and a 24LC memory behind it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ApiReturnCode.h"
#include "sim_device_access/SimulatorDeviceAccess.h"

namespace korva_test {

// The simulator entries as a bus that records every I2C byte: "W<byte>"
// with "S" for START and "P" for STOP, "R" and "RP" for reads.
class RecordingBus : public IfSimDeviceEntries {
 public:
// Each entry takes a whole signature as one macro argument: the commas sit inside the signature's
// own parentheses, so the preprocessor does not split on them. The parameters are unnamed and the
// body just returns ApiSuccess, so out-parameters keep whatever value the caller gave them.
#define KORVA_OK_ENTRY(signature) \
  std::int32_t signature override { return ApiSuccess; }
  KORVA_OK_ENTRY(SimDevDeviceOpen(int))
  KORVA_OK_ENTRY(SimDevDeviceClose(plat::HANDLE))
  KORVA_OK_ENTRY(SimDevAcqStart(plat::HANDLE))
  KORVA_OK_ENTRY(SimDevFinishAcqStop(plat::HANDLE))
  KORVA_OK_ENTRY(SimDevDmaOpen(plat::HANDLE, int))
  KORVA_OK_ENTRY(SimDevDmaStart(plat::HANDLE, int))
  KORVA_OK_ENTRY(SimDevDmaClose(plat::HANDLE, int))
  KORVA_OK_ENTRY(SimDevDmaBufferInit(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t))
  KORVA_OK_ENTRY(SimDevDmaBufferGet(plat::HANDLE, int, std::uint64_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevGetAvailSampleCount(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevWaitAvailSampleCount(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevSetFreeSampleCount(plat::HANDLE, int, std::uint32_t))
  KORVA_OK_ENTRY(SimDevGetCurrentStartPos(plat::HANDLE, int, std::uint64_t*))
  KORVA_OK_ENTRY(SimDevGetBufferFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevWaitBufferFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevGetBufferCommitSamples(plat::HANDLE, int, std::uint32_t))
  KORVA_OK_ENTRY(SimDevGetBoardFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevGetBoardMemSize(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevRegisterWrite(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t))
  KORVA_OK_ENTRY(SimDevCanWrite(plat::HANDLE, std::uint32_t, const CanTxFrame&))
  KORVA_OK_ENTRY(SimDevAsyncOk(plat::HANDLE))
  KORVA_OK_ENTRY(SimDevAsyncRead(plat::HANDLE, std::uint32_t, std::uint32_t*, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevAsyncSetFreeSampleCount(plat::HANDLE, std::uint32_t, std::uint32_t))
  KORVA_OK_ENTRY(SimDevInitDma(plat::HANDLE, std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t))
  KORVA_OK_ENTRY(SimDevSetUartBackend(plat::HANDLE, std::uint32_t))
  KORVA_OK_ENTRY(SimDevInitTxBuffer(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t))
  KORVA_OK_ENTRY(SimDevSetPropPxiCan(plat::HANDLE, int, const BOARD_CAN_CHANNEL_PROP_EX&))
  KORVA_OK_ENTRY(SimDevConfigureCanChannel(plat::HANDLE, int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                                           std::uint32_t))
  KORVA_OK_ENTRY(SimDevStartPxiCan(plat::HANDLE, int))
  KORVA_OK_ENTRY(SimDevStopPxiCan(plat::HANDLE, int))
  KORVA_OK_ENTRY(SimDevStartDmaUart(plat::HANDLE, std::uint32_t))
  KORVA_OK_ENTRY(SimDevCanTxCommitFrames(plat::HANDLE, int, std::uint32_t))
  KORVA_OK_ENTRY(SimDevCanTxGetFramesBuffAvail(plat::HANDLE, int, std::uint32_t*))
  KORVA_OK_ENTRY(SimDevCanTxGetWritePtr(plat::HANDLE, int, std::uint64_t*))
#undef KORVA_OK_ENTRY
  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t* value) override {
    *value = 0;
    // Unlike the macro entries, this one fills its out-parameter, so a caller that tests register
    // bits sees zeros and not an uninitialised value.
    return ApiSuccess;
  }
  // Builds one text per byte: 0xA0 with START becomes "SWA0", 0x5A with STOP becomes "W5AP". Two
  // hex digits are printed in upper case, so expected strings in tests must match that form.
  std::int32_t SimDevWriteByteI2C(plat::HANDLE, bool start, bool stop, std::uint8_t byte) override {
    char text[16];
    // The longest result, such as "SWA0P", takes five characters and a terminator, well within the
    // 16 bytes.
    std::snprintf(text, sizeof text, "%sW%02X%s", start ? "S" : "", byte, stop ? "P" : "");
    traffic.emplace_back(text);
    return ApiSuccess;
  }
  // The read is recorded before the answer is given, so attempts that fail through readAnswer also
  // appear in traffic. The byte is set to 0x5A in either case.
  std::int32_t SimDevReadByteI2C(plat::HANDLE, bool stop, std::uint8_t* byte) override {
    traffic.emplace_back(stop ? "RP" : "R");
    *byte = 0x5A;
    return readAnswer;
  }
  std::vector<std::string> traffic;
  // Returned by each read of this class until changed; writes keep succeeding, which lets a test
  // fail the read half of a transfer alone.
  std::int32_t readAnswer = ApiSuccess;
};

// A 24LC of 64 KiB behind the recording bus: the address byte 0xA0 with
// START and two address bytes set the pointer, data bytes are written
// within their 32-byte page, 0xA1 with START reads from the pointer on.
// With `failing` set every byte fails (a bus that does not answer).
class MemoryEepromBus : public RecordingBus {
 public:
  // Runs a small state machine over the bytes: 0xA0 with START, 0x12, 0x34 leaves the pointer at
  // 0x1234, and the bytes after that are stored from there on.
  std::int32_t SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t byte) override {
    // Returns before the recording, so bytes refused here leave no entry in traffic and change
    // neither state nor pointer.
    if (failing) return ApiFailed;
    RecordingBus::SimDevWriteByteI2C(h, start, stop, byte);
    // START is tested ahead of the state, so a repeated START without a STOP begins a new phase.
    // The pointer is left alone, which is how 0xA1 reads from the address just sent under 0xA0.
    if (start) {
      state_ = byte == 0xA0 ? State::High : byte == 0xA1 ? State::Reading : State::Idle;
    } else if (state_ == State::High) {
      // Plain assignment drops the old pointer, low half included, so the low byte can simply be
      // ORed in next.
      pointer_ = std::size_t{byte} << 8;
      state_ = State::Low;
    } else if (state_ == State::Low) {
      pointer_ |= byte;
      state_ = State::Data;
    } else if (state_ == State::Data) {
      memory[pointer_] = byte;
      ++bytesWritten;
      // Keeps the page bits and advances the low five bits alone: after a write at 0x3F the
      // pointer returns to 0x20, not 0x40. A transfer that crosses a page therefore overwrites the
      // start of its own page, and a test can see it.
      pointer_ = (pointer_ & ~std::size_t{31}) | ((pointer_ + 1) & 31);
    }
    // Handled after the byte itself, since the byte that carries STOP still has to be stored. The
    // pointer survives, so a later 0xA1 continues from it.
    if (stop) state_ = State::Idle;
    return ApiSuccess;
  }
  // Replaces the recording version without calling it: reads from this memory add nothing to
  // traffic and ignore readAnswer.
  std::int32_t SimDevReadByteI2C(plat::HANDLE, bool stop, std::uint8_t* byte) override {
    if (failing) return ApiFailed;
    *byte = memory[pointer_];
    // Reads run on across page borders, unlike writes, and wrap from 65535 to 0.
    pointer_ = (pointer_ + 1) % memory.size();
    if (stop) state_ = State::Idle;
    return ApiSuccess;
  }
  // Sets contents directly, without bus traffic and without counting in bytesWritten. The range
  // must fit the 65536 bytes, because std::copy does not check it.
  void place(const std::vector<std::uint8_t>& bytes, std::size_t at = 0) {
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(65536, 0xFF);
  // Counts stored data bytes, not address bytes; a byte written twice counts twice.
  std::size_t bytesWritten = 0;
  bool failing = false;

 private:
  enum class State { Idle, High, Low, Data, Reading };
  State state_ = State::Idle;
  std::size_t pointer_ = 0;
};

}  // namespace korva_test
