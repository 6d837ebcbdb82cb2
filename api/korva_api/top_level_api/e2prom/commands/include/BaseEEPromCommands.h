// The commands over a board's EEPROM documents: write the base and
// self-calibration documents into the base EEPROM, write the
// self-calibration part alone, build and write the connector EEPROM image,
// erase and destroy, restore the base EEPROM from its backup file, and keep
// the SystemXML copies and the backup files of the documents.
//
// File names are joined from the display name and the serial numbers of
// the documents (EEPROM or host content): every character other than a
// letter, a digit, "-", "_" and "." becomes "_", so a name never leaves its
// folder.
#pragma once
#include <memory>
#include <string>

namespace uni {
class ManagedBuffer;
}

int BaseEEProm2EEProm(int board);
int BaseEEProm2SelfCalEEProm(int board);
int BaseEEPromErase(int board);
int ConEEPromErase(int board);
int DestroyBaseEEProm(int board);
int ConEEProm2EEProm(int board, bool writeEEProm);
int ConEEProm2Stream(int board, std::shared_ptr<uni::ManagedBuffer> out);
int loadEEPromDocumentFromFile(int board);
int BaseEEProm2SystemXML(int board);
int ConEEProm2SystemXML(int board);
int EEProm2Backup(int board, bool forceBase, bool forceCon);

// A name part as it may stand in a file name (see above).
std::string fileNamePart(const std::string& text);
