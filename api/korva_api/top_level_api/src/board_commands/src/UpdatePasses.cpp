// The installed table of update passes.
#include "UpdatePasses.h"

#include <utility>

namespace board_commands {
namespace {
UpdatePasses& passTable() {
  static UpdatePasses table;
  return table;
}
}  // namespace

void installUpdatePasses(UpdatePasses passes) { passTable() = std::move(passes); }

const UpdatePasses& installedUpdatePasses() { return passTable(); }

}  // namespace board_commands
