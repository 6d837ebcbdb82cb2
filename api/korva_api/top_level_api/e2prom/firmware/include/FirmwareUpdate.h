// Firmware maintenance of a board: the firmware download into the base
// board's configuration flash and the microcontroller, the installed
// firmware revisions, the firmware write protection of the base board's
// flash, the string items that compare the installed firmware with the
// firmware listing and update it ("FWUpdate", "FWCheck", "FWRevision" below
// "BoardId<n>/Base", "Con" and "mcu"; "FileList" below "firmwarelisting"),
// and the FPGA register temperature.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PropertyTableBuilder;

// The firmware a board holds. Only Base and MCU have firmware of their own.
enum class FirmwareTarget : std::int32_t { Base = 0, MCU = 1, Con = 2, Unknown = 3 };

// "Base", "MCU" or "Con" without regard to case; anything else Unknown.
FirmwareTarget parseFirmwareTarget(const std::string& keyword);

// Writes the firmware file into the board's target, up to three attempts:
// the last attempt's result; 100010 when the target has no updater, the
// file's refusal (-260002 missing, 260003 empty or short). On the simulator
// a target that cannot be simulated is left alone once the file is read.
int DownloadFirmware(int BoardNo, FirmwareTarget target, const char* FirmwareFile);

// The whole file and the sum of its bytes (32 bits, wrapping): 0; -260002
// when it is missing or cannot be opened, 260003 when it is empty or reads
// short, 100010 when no buffer can be had.
int readFirmwareFile(const char* path, std::vector<std::uint8_t>& buffer, std::size_t& size, std::uint32_t& checksum);

// 0 when the board's "McuType" names a microcontroller with a firmware
// update ("MCU_STM32_PTP_TIMING_V3", "MCU_STM32_PTP_CC2"), else 1.
int isMcuFirmwareUpdatable(int board);

// The revision word the discovery read for the target: 0 and the revision,
// 100010 without board record or for a target without firmware.
int getInstalledFirmwareRevision(int board, FirmwareTarget target, std::uint32_t& revision);

// The write protection of the base firmware's flash. 100010 when the board
// has no firmware updater, 100018 when its flash has no protection.
// protect true sets the protection, false lifts it; on the simulator a flash
// that cannot be simulated is left alone (0).
int SetFirmwareWriteProtect(int board, bool protect);
// isProtected: 1 when any protection bit is set, 0 when the flash is writable.
int GetFirmwareWriteProtect(int board, std::uint8_t& isProtected);

// An FPGA temperature register of register space 0, 1 or 2 (100010 for
// another or a null value), counting 1/4096 degrees; the register read's
// failure (775) passes through.
int readFpgaTemperatureRegister(int board, int registerSpace, std::uint32_t offset, double* value);

// The "Firmware" document of a board's target keyword ("Base", "mcu",
// "Con"): the installed revision and, when the listing has an entry, the
// newest listed release. The document text goes to `document` in every
// case; the result compares the two revisions (-260901 older, -260902
// newer, 0 equal) or is the lookup's refusal.
int checkBoardFirmware(int board, const std::string& keyword, std::string& document);

// The rows of "FWUpdate", "FWCheck", "FWRevision" (target kind 61) and
// "FileList" (kind 66).
void registerFirmwareProperties(PropertyTableBuilder& tables);
