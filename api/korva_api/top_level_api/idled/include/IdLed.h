// The identification LED of a board: the board family's LED updater, chosen
// by the "IdLedType" of the board description, shows an LED code (0 off;
// the families define 0..3).
#pragma once
#include <cstdint>
#include <memory>

namespace idled_board {

class IfIDLEDUpdate {
 public:
  virtual ~IfIDLEDUpdate() = default;
  // Library result code.
  virtual int UpdateIDLed(int board, std::int32_t code) = 0;
};

// A board without an LED: -100502 (WARNING_IDLEDBOARD_NOT_SUPPORTED),
// nothing written.
class NullIDLEDUpdate final : public IfIDLEDUpdate {
 public:
  int UpdateIDLed(int board, std::int32_t code) override;
};

// A family's LED updater for a board index, entered under its "IdLedType"
// name from the family's registration unit (before main); a registered
// name wins over the built-in ones. Always true.
using IDLEDUpdateMaker = std::shared_ptr<IfIDLEDUpdate> (*)(int board);
bool registerIDLEDUpdate(const char* name, IDLEDUpdateMaker maker);

// The updater "IdLedType" names (without regard to case); the one for no
// LED for any other text, a missing key or description. Always 0. Throws
// "Singleton not instantiated" without a board manager.
int createIDLEDUpdate(int board, std::shared_ptr<IfIDLEDUpdate>& updater);

// Shows the code on the board's LED: the factory's and the updater's
// results merged (mergeErrorCode), each non-zero one logged.
int UpdateIDLed(int board, std::int32_t code);

}  // namespace idled_board
