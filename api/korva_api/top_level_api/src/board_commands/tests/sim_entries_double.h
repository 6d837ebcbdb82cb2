// Simulator entries for tests and benchmarks that watch a few device calls:
// every entry answers one fixed status and does nothing else; a double
// overrides the entries it watches.
#pragma once
#include "ApiReturnCode.h"
#include "sim_device_access/SimulatorDeviceAccess.h"

namespace board_commands_test {

// A double derives from this class and overrides just the entries it watches; the rest keep
// returning the status given at construction. Because one status serves all entries, a test that
// needs one call to fail while others succeed has to override that entry.
class AnsweringSimEntries : public IfSimDeviceEntries {
 public:
  explicit AnsweringSimEntries(std::int32_t answer) : answer_(answer) {}

// The argument is a whole signature, name and parameter list together. Its commas sit inside the
// inner parentheses, so the preprocessor still sees one argument: SimDevDmaOpen(plat::HANDLE, int)
// becomes a member of that name whose body returns answer_. The override keyword makes the build
// fail when a signature here no longer matches the interface.
#define KORVA_ANSWERING_ENTRY(signature) \
  std::int32_t signature override { return answer_; }
  // The parameters are unnamed and pointer targets are never written. With an answer of 0,
  // SimDevGetAvailSampleCount returns 0 and leaves the caller's count as it was, so code that
  // reads such an output needs it initialised beforehand or the entry overridden. A pure virtual
  // entry added to the interface needs a line here too, or this class becomes abstract.
  KORVA_ANSWERING_ENTRY(SimDevDeviceOpen(int))
  KORVA_ANSWERING_ENTRY(SimDevDeviceClose(plat::HANDLE))
  KORVA_ANSWERING_ENTRY(SimDevAcqStart(plat::HANDLE))
  KORVA_ANSWERING_ENTRY(SimDevFinishAcqStop(plat::HANDLE))
  KORVA_ANSWERING_ENTRY(SimDevDmaOpen(plat::HANDLE, int))
  KORVA_ANSWERING_ENTRY(SimDevDmaStart(plat::HANDLE, int))
  KORVA_ANSWERING_ENTRY(SimDevDmaClose(plat::HANDLE, int))
  KORVA_ANSWERING_ENTRY(SimDevDmaBufferInit(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevDmaBufferGet(plat::HANDLE, int, std::uint64_t*, std::uint32_t*, std::uint32_t*,
                                           std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevGetAvailSampleCount(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevWaitAvailSampleCount(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevSetFreeSampleCount(plat::HANDLE, int, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevGetCurrentStartPos(plat::HANDLE, int, std::uint64_t*))
  KORVA_ANSWERING_ENTRY(SimDevGetBufferFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevWaitBufferFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevGetBufferCommitSamples(plat::HANDLE, int, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevGetBoardFreeMem(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevGetBoardMemSize(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevRegisterRead(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevRegisterWrite(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevReadByteI2C(plat::HANDLE, bool, std::uint8_t*))
  KORVA_ANSWERING_ENTRY(SimDevWriteByteI2C(plat::HANDLE, bool, bool, std::uint8_t))
  KORVA_ANSWERING_ENTRY(SimDevCanWrite(plat::HANDLE, std::uint32_t, const CanTxFrame&))
  KORVA_ANSWERING_ENTRY(SimDevAsyncOk(plat::HANDLE))
  KORVA_ANSWERING_ENTRY(SimDevAsyncRead(plat::HANDLE, std::uint32_t, std::uint32_t*, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevAsyncSetFreeSampleCount(plat::HANDLE, std::uint32_t, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevInitDma(plat::HANDLE, std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevSetUartBackend(plat::HANDLE, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevInitTxBuffer(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevSetPropPxiCan(plat::HANDLE, int, const BOARD_CAN_CHANNEL_PROP_EX&))
  KORVA_ANSWERING_ENTRY(SimDevConfigureCanChannel(plat::HANDLE, int, std::uint8_t, std::uint8_t, std::uint8_t,
                                                  std::uint8_t, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevStartPxiCan(plat::HANDLE, int))
  KORVA_ANSWERING_ENTRY(SimDevStopPxiCan(plat::HANDLE, int))
  KORVA_ANSWERING_ENTRY(SimDevStartDmaUart(plat::HANDLE, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevCanTxCommitFrames(plat::HANDLE, int, std::uint32_t))
  KORVA_ANSWERING_ENTRY(SimDevCanTxGetFramesBuffAvail(plat::HANDLE, int, std::uint32_t*))
  KORVA_ANSWERING_ENTRY(SimDevCanTxGetWritePtr(plat::HANDLE, int, std::uint64_t*))
#undef KORVA_ANSWERING_ENTRY

 private:
  // Set by the constructor and not changed afterwards. Being private, it is out of reach for a
  // derived double, which can get the common status by calling the base version of an entry.
  std::int32_t answer_;
};

}  // namespace board_commands_test
