// The handlers that the numeric command dispatch calls and that other parts
// of the library own. Each owner registers its handler once, when the
// library loads, through the handler's own registration function:
//
//   korva_dispatch::registerCmdResetBoard(&CmdResetBoard);
//
// The dispatch tables decide which codes reach a handler and with which
// arguments (ring number, locked flag, value); the handler does the work.
// A handler nobody has registered answers ERR_FUNCTION_NOT_IMPLEMENTED.
//
// Registration is meant for load time (and for tests); the polling commands
// read the handlers without a lock, so nothing may be registered while
// numeric commands run.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korva_dispatch {

// Handler shapes. `code` is the command code (the low 16 bits of the
// command word), `ring` the DMA ring (0 or 1), `locked` true when the caller
// holds the API lock.
namespace shape {
using BoardCodeValue = int(int board, uint32_t code, int32_t value);
using BoardCodeValueExtra = int(int board, uint32_t code, int32_t value, int32_t extra);
using BoardCodeValueLocked = int(int board, uint32_t code, int32_t value, bool locked);
using BoardValue = int(int board, int32_t value);
using BoardFlag = int(int board, bool flag);
using Board = int(int board);
using BoardAction = void(int board);
using AllBoards = int();
using BoardRingValue = int(int board, int ring, int32_t value);
using BoardRingValueLocked = int(int board, int ring, int32_t value, bool locked);
using BoardCodeOut = int(int board, uint32_t code, int32_t* value);
using BoardOut = int(int board, int32_t* value);
using BoardRingOut = int(int board, int ring, int32_t* value);
using BoardRingOut64 = int(int board, int ring, int64_t* value);
using BoardOut64 = int(int board, int64_t* value);
using BoardValue64 = int(int board, int64_t value);
// No value: the board lacks the object that would do the work.
using BoardValueIfPresent = std::optional<int>(int board, int32_t value);
using BoardAddressByteIfPresent = std::optional<int>(int board, uint32_t address, uint8_t* byte);
}  // namespace shape

struct NumericHandlers {
#define KORVA_NUMERIC_HANDLER(name, signature, owner) std::function<shape::signature> name;
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER
};

// The process-wide handlers.
NumericHandlers& numericHandlers();

// One registration function per handler; an empty function removes it.
#define KORVA_NUMERIC_HANDLER(name, signature, owner) void register##name(std::function<shape::signature> handler);
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER

struct HandlerInfo {
  const char* name;
  const char* owner;
};
// Every handler of the list, in list order.
std::vector<HandlerInfo> numericHandlerList();
// The handlers nobody has registered yet.
std::vector<HandlerInfo> unregisteredNumericHandlers();
// Removes every registered handler (tests).
void clearNumericHandlers();

}  // namespace korva_dispatch
