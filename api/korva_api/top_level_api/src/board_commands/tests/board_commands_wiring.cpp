/*
 * Connects the numeric command switch and its board checks to the code under test. Board access
 * goes through a seam, numeric rows through the dispatch tables. Rows are either installed
 * outright or merged into a fixture's builder, where a row already present for a code wins.
 */
#include "board_commands_wiring.h"

#include <algorithm>
#include <vector>

#include "BoardAdapters.h"
#include "BoardCommandNumericRows.h"
#include "korva_core/Seams.h"

namespace board_commands_test {
namespace {

template <class Row>
bool holds(const std::vector<Row>& rows, uint16_t code) {
  return std::any_of(rows.begin(), rows.end(), [code](const Row& row) { return row.code == code; });
}

}  // namespace

void wireBoardAccess() {
  // The capture creates the access object once, when this function runs; later calls hand out that
  // same object.
  korva_seams::boardAccess.refill(
      [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
}

void addMissingRows(korva_dispatch::NumericTableBuilder& b, korva_dispatch::NumericRowsRegistrar registrar) {
  // The scratch builder keeps the four tables apart, so a code that has only a set row in b still
  // gains its get row.
  korva_dispatch::NumericTableBuilder library;
  registrar(library);
  for (const auto& row : library.setRows) {
    if (!holds(b.setRows, row.code)) b.set(row.code, row.run, row.flags);
  }
  for (const auto& row : library.getRows) {
    if (!holds(b.getRows, row.code)) b.get(row.code, row.run, row.zeroFirst);
  }
  for (const auto& row : library.get64Rows) {
    if (!holds(b.get64Rows, row.code)) b.get64(row.code, row.run, row.out);
  }
  for (const auto& row : library.set64Rows) {
    if (!holds(b.set64Rows, row.code)) b.set64(row.code, row.run);
  }
}

void wireAcquisitionCommands() { korva_dispatch::installNumericRows({&registerBoardCommandNumericRows}); }

}  // namespace board_commands_test
