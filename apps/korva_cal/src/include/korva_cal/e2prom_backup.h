// EEPROM backup files: one of a board's description documents, read from
// the device library and written unchanged into the backup folder. A file
// is never replaced, and the peer names at most a plain file name.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class KorvaAccess;

namespace korva_cal {

// The library item behind a file item ("ConEEPromFile" -> "ConEEProm"),
// compared without regard to case; "" for any other item.
std::string e2PromFileItem(const std::string& item);
// The "DefaultE2PromBackup" path, "" when the map has none.
std::string defaultE2PromBackupFolder(std::map<std::string, std::string> paths);
// "<prefix>_<Name>_<Serial>.xml" from the document's root "Name" and its
// "BoardInfo/SerialNumber" ("NoName", "NoSerial" when missing), with "/",
// "\", ":" and ".." made "_"; empty when the document does not parse.
std::string e2PromBackupName(const std::string& prefix, const std::string& document);
// Writes the document of (target, libraryItem) into the folder, under the
// value as its file name or else the generated one (then "_1", "_2", ...
// before ".xml" while the name is taken). 0, the library's code, or 100010
// (no folder, a bad or taken name, a document that does not parse, a
// write that failed: then no file is left).
std::int32_t writeE2PromBackup(KorvaAccess& access, const std::string& folder, const std::string& target,
                               const std::string& libraryItem, const std::string& value);

}  // namespace korva_cal
