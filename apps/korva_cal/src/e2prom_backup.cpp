// The EEPROM backup writer.
#include "korva_cal/e2prom_backup.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_access.h"

namespace korva_cal {
namespace {

// Saves a board's EEPROM document from the library as a new file. A command's item name is mapped
// to the library's item, writeE2PromBackup() reads that document and derives a name from its XML,
// and the file is created under the caller's name or else under the first free derived one. An
// existing file is never overwritten.
constexpr std::int32_t kFailed = 100010;  // ERR_INTERNAL_ERROR

struct FileItem {
  const char* item;
  const char* libraryItem;
};
constexpr FileItem kFileItems[] = {
    {"BaseEEPromFile", "BaseEEprom"},
    {"ConEEPromFile", "ConEEProm"},
    {"BoardPropertiesFile", "BoardProperties"},
};

// Neither a path nor a way out of the folder.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

std::string sanitised(std::string text) {
  // Each replacement removes both dots, so the loop ends: "a..b" becomes "a_b" and "..." becomes
  // "_.".
  for (std::size_t at; (at = text.find("..")) != std::string::npos;) text.replace(at, 2, "_");
  for (char& c : text)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return text;
}

// Creates the file (never over an existing one) and writes the text and an
// end of line; a failed write or close removes what was written.
bool writeNewFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wx");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputc('\n', file) != EOF;
  // fclose() stands first in the condition, so the file is closed even after a failed write, and
  // buffered data that cannot be flushed counts as a failure.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    CAL_LOG(error) << "EEPROM backup " << path.string() << " not written: " << std::strerror(errno);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return ok;
}

}  // namespace

// Case is ignored; an empty result means the item is not in the table.
std::string e2PromFileItem(const std::string& item) {
  for (const FileItem& entry : kFileItems)
    if (::strcasecmp(entry.item, item.c_str()) == 0) return entry.libraryItem;
  return "";
}

std::string defaultE2PromBackupFolder(std::map<std::string, std::string> paths) {
  const auto found = paths.find("DefaultE2PromBackup");
  // Without an entry the folder is empty, which writeE2PromBackup() refuses.
  return found == paths.end() ? "" : found->second;
}

// With the prefix BaseEEprom, a root Name of "AB/1" and serial number 77 give
// "BaseEEprom_AB_1_77.xml". Text that does not parse as XML gives an empty name.
std::string e2PromBackupName(const std::string& prefix, const std::string& document) {
  pugi::xml_document doc;
  if (!doc.load_buffer(document.data(), document.size())) return "";
  const pugi::xml_node root = doc.document_element();
  std::string name = root ? root.attribute("Name").value() : "NoName";
  std::string serial = "NoSerial";
  if (root) {
    const pugi::xpath_node found = root.select_node("BoardInfo/SerialNumber");
    if (found) serial = found.node().child_value();
  }
  return prefix + "_" + sanitised(name) + "_" + sanitised(serial) + ".xml";
}

std::int32_t writeE2PromBackup(KorvaAccess& access, const std::string& folder, const std::string& target,
                               const std::string& libraryItem, const std::string& value) {
  if (folder.empty()) return kFailed;
  if (!value.empty() && !isPlainFileName(value)) {
    CAL_LOG(error) << "EEPROM backup name '" << value << "' refused: only a plain file name is taken";
    return kFailed;
  }
  std::string text;
  if (const std::int32_t r = access.getParamStruct_Str(target, libraryItem, text); r != 0) return r;
  // Derived even when the caller gives a name, so a document that does not parse is refused before
  // a file is created.
  const std::string generated = e2PromBackupName(libraryItem, text);
  if (generated.empty()) return kFailed;
  const std::filesystem::path base(folder);
  if (!value.empty()) return writeNewFile(base / value, text) ? 0 : kFailed;
  // Cuts ".xml" so that the number goes before it: X.xml, X_1.xml and so on up to X_9999.xml.
  const std::string stem = generated.substr(0, generated.size() - 4);
  for (int n = 0; n < 10000; ++n) {
    const std::filesystem::path path = base / (n == 0 ? generated : stem + "_" + std::to_string(n) + ".xml");
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) continue;
    if (writeNewFile(path, text)) return 0;
    // Taken meanwhile: try the next name; any other failure ends here.
    if (!std::filesystem::exists(path, ec)) return kFailed;
  }
  return kFailed;
}

}  // namespace korva_cal
