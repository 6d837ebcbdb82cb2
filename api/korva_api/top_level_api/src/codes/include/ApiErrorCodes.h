// Result codes and their texts: the process-wide table of every code the
// device library reports, and the lookup through which log lines, the command
// log and VeMaErrorConstantToString name a code.
//
// The named constants (ERR_NONE, ERR_INTERNAL_EXCEPTION, WARNING_..., ...)
// are the enumerators of VeMaResultCode in the hosts' header
// vmpxi_api_codes.h, so the library and its hosts compile against one set.
#pragma once

#include <cstdint>
#include <span>

#include "vmpxi_api_codes.h"

// One entry of the table. name and text are static and live for the whole
// process.
struct ResultCodeEntry {
  int32_t code;
  const char* name;
  const char* text;
};

// The text of a result code, "NAME (code)" or the entry's own form, and
// "ERROR_NOT_KNOWN" for a code without an entry. Never null; the pointer
// stays valid for the whole process and is the same for every lookup of a
// code. The table is constant data, so the lookup needs no initialisation,
// takes no lock and may be called from any thread at any time, also before
// VeMaDriverInit and after VeMaDriverDeInit.
const char* getErrorConstantText(int32_t code) noexcept;

// The whole table, in ascending order of code.
std::span<const ResultCodeEntry> resultCodeTable() noexcept;

// The answer of a set whose item the board's description does not define
// for the target (for a channel, in its current mode): the item's own
// warning that it is not used, never an internal error, so that what a
// configuration saved on another board names and this board lacks loads as
// the warnings of the items it does not have. `notUsed` is that warning or
// its error form (the code's magnitude); every setter that finds no
// definition answers through here.
constexpr int32_t absentItemAnswer(int32_t notUsed) { return notUsed > 0 ? -notUsed : notUsed; }
