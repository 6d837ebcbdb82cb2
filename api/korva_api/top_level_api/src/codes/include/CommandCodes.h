// Numeric command codes and their names, as the function traces and the
// command log print a command word.
//
// The CMD_ constants are the enumerators of VeMaCommandCode in the hosts'
// header vmpxi_api_codes.h, shared by the library, the explorer and the
// calibration server.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vmpxi_api_codes.h"

// One named command code. name is static and lives for the whole process.
struct CommandNameEntry {
  uint32_t word;
  const char* name;
};

// The CMD_ name of a command word, else "UNKNOWN COMMAND (0x{:08x})" with the
// whole word in eight lower-case hex digits. The whole word is compared: a
// raw register or microcontroller command that carries an offset or address
// in its high 16 bits prints in the unknown form with that whole word. The
// name table is constant data; any thread may call this at any time.
std::string getCommandName(uint32_t commandWord);

// The 133 named codes, in ascending order of code.
std::span<const CommandNameEntry> commandNameTable() noexcept;
