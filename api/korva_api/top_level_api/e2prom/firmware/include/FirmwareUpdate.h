// Firmware maintenance of a board: the installed firmware revisions, the
// firmware write protection of the base board's configuration flash, and
// the string items that compare the installed firmware with the firmware
// listing ("FWCheck", "FWRevision" below "BoardId<n>/Base", "Con" and "mcu";
// "FileList" below "firmwarelisting").
#pragma once
#include <cstdint>
#include <string>

class PropertyTableBuilder;

// The firmware a board holds. Only Base and MCU have firmware of their own.
enum class FirmwareTarget : std::int32_t { Base = 0, MCU = 1, Con = 2, Unknown = 3 };

// "Base", "MCU" or "Con" without regard to case; anything else Unknown.
FirmwareTarget parseFirmwareTarget(const std::string& keyword);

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

// The "Firmware" document of a board's target keyword ("Base", "mcu",
// "Con"): the installed revision and, when the listing has an entry, the
// newest listed release. The document text goes to `document` in every
// case; the result compares the two revisions (-260901 older, -260902
// newer, 0 equal) or is the lookup's refusal.
int checkBoardFirmware(int board, const std::string& keyword, std::string& document);

// The rows of "FWCheck", "FWRevision" (target kind 61) and "FileList"
// (kind 66).
void registerFirmwareProperties(PropertyTableBuilder& tables);
