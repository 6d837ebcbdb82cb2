// A board's EEPROM access through its EEPROM facet: the board's EEPROM
// manager, the storage behind it, reading the EEPROM into the base and
// self-calibration documents, and writing them back when the
// self-calibration data is stored. The manager, the storage accesses and
// the data manager that packs the documents come from the EEPROM code (the
// seams makeE2PromManager, makeE2PromAccess and makeE2PromXMLDataMgr);
// without it nothing is read or written.
#pragma once
#include <memory>

class IfE2PromMgr;
class KorvaBoard;

namespace board_e2prom {

// The board's EEPROM manager: the one its EEPROM facet holds, else one
// made by the EEPROM code, which the facet keeps from then on (through the
// board's clear); null without that code. Every access below takes the
// manager from here.
std::shared_ptr<IfE2PromMgr> managerOf(KorvaBoard& board);

// The answer of the write-backs when the base document comes from a source
// that must never overwrite the EEPROM ("UNKNOWN", "SafeDefault",
// "Simulation" on hardware): nothing was written, which is neither a
// success nor a failed write (ERR_NOT_SUPPORTED_FUNCTION).
inline constexpr int kE2PromNothingWritten = 0x0306;

// Gives the board's EEPROM manager its storage by FPGA type: a Bresk
// module its simulated storage (when simulating) or the file
// "eeprom<board>" in the SystemXML folder, keeping a file storage it has;
// an Avalon board its flash, keeping the access it has; every other board
// the 24LCxx EEPROM on its I2C bus. Logged and nothing done without a
// manager.
void setupEepromAccess(KorvaBoard& board);
// The same for the board object at index `board` (whatever the board count).
void setupEepromAccess(int board);

// Whether the self-calibration document's feature set lies within the
// masks of the property document's feature list (true without either).
bool checkSelfCalFeatureSet(const KorvaBoard& board);

// A network node's enclosure identity in its base document, by the
// self-calibration feature set: true when it was changed.
bool updateEnclosureIdentity(KorvaBoard& board);

// 0 after a successful write; kE2PromNothingWritten when the base
// document's source must not be written back; 240000 (ERROR_E2PROM_SIZE),
// with nothing written, when the files do not fit the storage; 100010 for
// every other failure.
// Without an identity change a version-2 image gets the self-calibration
// stream alone, else the whole image is written.
int writeEepromDocuments(KorvaBoard& board, bool identityChanged);

// Reads the EEPROM into the base and self-calibration documents (source
// "E2PROM"): 0; 240001 when the EEPROM cannot be read; 100010 without a
// manager or when the image does not unpack or decode. The documents keep
// their contents on every failure.
int readBaseE2PromXML(KorvaBoard& board);
// The same for the board object at index `board` (whatever the board count).
int readBaseE2PromXML(int board);

// Writes the base (and self-calibration) document back as a whole image:
// 0; kE2PromNothingWritten when the base document's source must not be
// written back; 100010 for every failure.
int writeBaseE2PromXMLToE2Prom(KorvaBoard& board);

}  // namespace board_e2prom
