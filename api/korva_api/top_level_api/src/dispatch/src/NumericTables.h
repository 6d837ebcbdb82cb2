// The dispatch tables of the numeric commands, one per direction: the
// dispatch's own rows and the rows the owning modules installed.
#pragma once
#include <cstdint>

#include "NumericTableBuilder.h"

namespace korva_dispatch {

// The row of a code, or null when no row of the direction serves it.
const SetRow* findSetRow(uint32_t code);
const GetRow* findGetRow(uint32_t code);
const Get64Row* findGet64Row(uint32_t code);
const Set64Row* findSet64Row(uint32_t code);

}  // namespace korva_dispatch
