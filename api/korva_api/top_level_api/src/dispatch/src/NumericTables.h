// The dispatch tables of the numeric commands, one per direction. A row
// binds a command code to the call that serves it: which handler, with
// which arguments, or a fixed answer. Rows are sorted by code.
#pragma once
#include <cstdint>

namespace korva_dispatch {

struct SetCall {
  int board;
  uint32_t code;    // low 16 bits of the command word
  uint32_t offset;  // high 16 bits of the command word
  int32_t value;
  bool locked;
};

enum SetRowFlags : uint8_t {
  kPlain = 0,
  kReturnedAsIs = 1,  // the result ends the call without the result record
  kLogsText = 2,      // a non-zero result is logged with its text first
};

struct SetRow {
  uint16_t code;
  int (*run)(const SetCall&);
  uint8_t flags;
};

struct GetCall {
  int board;
  uint32_t code;
  uint32_t offset;
  int32_t* value;
};

struct GetRow {
  uint16_t code;
  int (*run)(const GetCall&);
  bool zeroFirst;  // the value is set to 0 before the handler runs
};

// How the 64-bit get hands its out-value to the handler.
enum class Out64 : uint8_t {
  Direct,     // the caller's value as it is
  ZeroFirst,  // the caller's value, set to 0 first
  Temporary,  // a temporary set to 0, copied out whatever the result
};

struct Get64Row {
  uint16_t code;
  int (*run)(int board, int64_t* value);
  Out64 out;
};

struct Set64Row {
  uint16_t code;
  int (*run)(int board, int64_t value);
};

// The row of a code, or null when the direction does not serve it.
const SetRow* findSetRow(uint32_t code);
const GetRow* findGetRow(uint32_t code);
const Get64Row* findGet64Row(uint32_t code);
const Set64Row* findSet64Row(uint32_t code);

}  // namespace korva_dispatch
