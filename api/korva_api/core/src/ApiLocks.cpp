// Process-wide locks and the lock decision of the numeric exports.
#include "korva_core/ApiLocks.h"

#include <atomic>
#include <stdexcept>
#include <type_traits>

#include "CommandCodes.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace korva_api {
namespace {

// Each caller keeps the result in a function-local static reference, so the allocation runs once
// per accessor, even with racing first calls. The mutex is never deleted, so code running in
// static destructors can still lock it.
std::mutex& leaked() { return *new std::mutex; }

}  // namespace

static_assert(std::is_trivially_destructible_v<ApiMutex>, "the API lock must outlive every static destructor");
// Constant initialization makes the lock usable from other files' static constructors, whatever
// order they run in.
constinit ApiMutex detail::g_apiMutex;

std::mutex& canMiscMutex() {
  static std::mutex& m = leaked();
  return m;
}
std::mutex& canReadMutex() {
  static std::mutex& m = leaked();
  return m;
}
std::mutex& canWriteMutex() {
  static std::mutex& m = leaked();
  return m;
}
std::mutex& dmaUartMutex() {
  static std::mutex& m = leaked();
  return m;
}

bool needsApiLock(int32_t boardNo, int32_t commandId) {
  // Only the low 16 bits choose the case: a command word of code + 0x10000 is decided like the
  // bare code.
  switch (static_cast<uint32_t>(commandId) & 0xFFFFu) {
    // Polling, state and wait commands run beside configuration calls, and
    // the CAN/UART open-close-start-stop commands take their own locks.
    case CMD_ACT_SAMPLE_COUNT:
    case CMD_TIMING_STATE:
    case CMD_BUFFER_AVAIL_NO_SAMPLE:
    case CMD_BUFFER_ACT_SAMPLE_POS:
    case CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE:
    case CMD_ACQ_STATE:
    case CMD_BOARD_ACT_SAMPLE_COUNT:
    case CMD_BOARD_ACT_SAMPLE_VALUE_COUNT:
    case CMD_BOARD_ACT_SAMPLE_VALUE_POINTER:
    case CMD_CAN_OPEN:
    case CMD_CAN_CLOSE:
    case CMD_CAN_START:
    case CMD_CAN_STOP:
    case CMD_UART_OPEN:
    case CMD_UART_CLOSE:
    case CMD_UART_START:
    case CMD_UART_STOP:
    case CMD_BUFFER_0_ACT_SAMPLE_POS:
    case CMD_BUFFER_0_WAIT_AVAIL_NO_SAMPLE:
      return false;
    case CMD_BUFFER_FREE_NO_SAMPLE:
    case CMD_BUFFER_0_FREE_NO_SAMPLE: {
      // Throws before the seam is asked, so callers must expect an exception here instead of an
      // answer.
      if (!korva_core::driverStarted()) throw std::runtime_error("Singleton not instantiated");
      return korva_seams::backgroundMeasurementRegistered(boardNo);
    }
    // Unlisted codes, unknown ones included, are serialized.
    default:
      return true;
  }
}

}  // namespace korva_api
