// The rows of the numeric command tables and the builder the owning
// modules register their rows with. A row binds a command code to the call
// that serves it: which handler, with which arguments, or a fixed answer.
// The dispatch serves its own rows (raw registers, ring errors, the
// analog-reference words, fixed answers); every other module registers the
// rows of the commands it owns from the library's wiring, before the first
// command runs. A code no row serves answers ERR_INVALID_PARAM_ID, as an
// unknown code does.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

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

// The shapes in which a handler takes the command's arguments, for the
// rows of the owning modules: `&codeValue<&Handler>` calls
// Handler(board, code, value), and so on.
template <auto M>
int codeValue(const SetCall& a) {
  return M(a.board, a.code, a.value);
}
template <auto M>
int codeValueLocked(const SetCall& a) {
  return M(a.board, a.code, a.value, a.locked);
}
template <auto M>
int value(const SetCall& a) {
  return M(a.board, a.value);
}
template <auto M, int Ring>
int ringValue(const SetCall& a) {
  return M(a.board, Ring, a.value);
}
template <auto M, int Ring>
int ringValueLocked(const SetCall& a) {
  return M(a.board, Ring, a.value, a.locked);
}
template <auto M>
int getCode(const GetCall& a) {
  return M(a.board, a.code, a.value);
}
template <auto M>
int getBoard(const GetCall& a) {
  return M(a.board, a.value);
}
template <auto M, int Ring>
int getRing(const GetCall& a) {
  return M(a.board, Ring, a.value);
}
template <auto M, int Ring>
int ring64(int board, int64_t* value) {
  return M(board, Ring, value);
}

// Collects the rows of the owning modules. A code added twice in one
// direction, or one the dispatch serves itself, throws std::logic_error
// naming the code: two owners of one command are a wiring fault.
class NumericTableBuilder {
 public:
  void set(uint16_t code, int (*run)(const SetCall&), uint8_t flags = kPlain);
  void get(uint16_t code, int (*run)(const GetCall&), bool zeroFirst = false);
  void get64(uint16_t code, int (*run)(int board, int64_t* value), Out64 out);
  void set64(uint16_t code, int (*run)(int board, int64_t value));

  std::vector<SetRow> setRows;
  std::vector<GetRow> getRows;
  std::vector<Get64Row> get64Rows;
  std::vector<Set64Row> set64Rows;
};

using NumericRowsRegistrar = void (*)(NumericTableBuilder&);

// Runs the registrars in order on one builder and installs its rows in
// place of the rows installed before (none at the start). Throws as the
// builder does; the rows installed before stay then.
void installNumericRows(std::initializer_list<NumericRowsRegistrar> registrars);

}  // namespace korva_dispatch
