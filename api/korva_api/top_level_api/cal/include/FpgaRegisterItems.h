// The raw register reads of the FPGA target ("BoardId<n>/FPGA"): the items
// "Bar0/<offset>", "Bar1/<offset>" and "Bar2/<offset>", whose rows the
// calibration module registers with the property tables.
#pragma once
#include <cstdint>
#include <string>

class PropertyTableBuilder;

// Reads the 32-bit register that the item "Bar<bar>/<offset>" names (the
// BAR word case-insensitive, the offset 1 to 4 hexadecimal digits with an
// optional "0x"/"0X") and writes its value as an unsigned decimal number
// into `value`. 100007 for any other item text, an offset that is not a
// multiple of 4, or one at or beyond the BAR's mapped length (nothing is
// read); 775 when the read fails.
int GetBarRegister_Str(int nBoardNo, const char* item, std::uint32_t bar, std::string& value);

// The rows "Bar0", "Bar1" and "Bar2" (case-insensitive prefixes; getters
// only) of the FPGA target's table.
void registerFpgaRegisterProperties(PropertyTableBuilder& tables);
