// The string router's tables as plain lines for the reference of targets
// and items (scripts/api-reference renders them): the keyword trees of the
// string and XML targets, the property table of every kind they reach, the
// shared tables and the items of the library's own targets.
#pragma once
#include <ostream>

// Writes one line per row, fields separated by tabs:
//   tree   string|xml  root  rootIndexed  rootFixed  keyword  indexed  fixed  kind  apiLevel
//   row    kind  item  match  get  set
//   shared name  item  match  get  set
//   api    kind  target  item  settable
// `item` is "*" for a row that takes every item, `match` "exact", "prefix"
// or "any"; `get` and `set` are "-" for no call, else "form:boards:channels"
// with the selector modes R (refused), E (each one), P (passed on). The
// property tables must be built before.
void writeStringTables(std::ostream& out);
