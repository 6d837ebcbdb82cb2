// The command layer's EEPROM maintenance: backup files of the base and
// connector EEPROM, their restore, a fresh EEPROM from the board listing's
// default, the identification reads and the device EEPROM's erase. A
// board's EEPROM holds its identity and its factory calibration: a restore
// checks first that the backup belongs on that board, and a write keeps a
// copy of the old content and the calibration of a board whose model stays.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "exq/korva_node_util_wrapper.h"
#include "exq_logger.h"
#include "korvanet_api/client_node_wrapper.h"
#include "uni/replace_file.h"
#include "vmpxi_api_codes.h"
#include "xpugi/text.h"

namespace exq {

using namespace command_result;

// What tells the base and the connector EEPROM apart.
struct KorvaNodeUtilWrapper::EepromKind {
  // The document element, case-sensitive.
  const char* root;
  // The board item of the backup, restore and write requests.
  const char* item;
  // The board item of the identification read.
  const char* readItem;
  const char* filePrefix;
  const char* modelPath;
  const char* versionPath;
  const char* listingTarget;
  const char* modelAttribute;
  const char* versionAttribute;
  std::int32_t commitCommand;
  std::int32_t commitFailure;
};

namespace {

using EepromKind = KorvaNodeUtilWrapper::EepromKind;

constexpr const char* kSerialPath = "BoardInfo/SerialNumber";
constexpr const char* kDeviceTarget = "DeviceEEPROM0";

// The attribute value's form of a text: a quote or ampersand in a model
// name must not end the attribute the device library parses.
std::string attributeText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\'':
        escaped += "&apos;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// One part of a backup file name: an EEPROM's content chooses it, so it
// may name no folder.
std::string fileNamePart(const std::string& text) {
  if (text == "..") return "__";
  std::string part = text;
  for (char& c : part) {
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!kept) c = '_';
  }
  return part;
}

std::string textAt(const pugi::xml_document& document, const char* path) {
  return xpugi::getChildText(document.document_element().first_element_by_path(path));
}

// The content of the element replaced by `text` as its only character data.
void replaceText(pugi::xml_node element, const std::string& text) {
  while (element.first_child()) element.remove_child(element.first_child());
  element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// The element at `path` below the document element, made where missing.
pugi::xml_node elementAt(pugi::xml_document& document, const std::string& path) {
  pugi::xml_node node = document.document_element();
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    pugi::xml_node child = node.child(part.c_str());
    node = child ? child : node.append_child(part.c_str());
  }
  return node;
}

// Raw, with the library's XML declaration in front.
std::string serialise(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "", pugi::format_raw);
  return out.str();
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  const std::string other = b;
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool parse(pugi::xml_document& document, const std::string& text) { return document.load_string(text.c_str()); }

const EepromKind kBaseEeprom{"BaseEEPROM",
                             "baseeeprom",
                             "BaseEEPROM",
                             "Baseeeprom_Brd",
                             "BoardInfo/BaseModel",
                             "BoardInfo/BaseVersion",
                             "BoardListing/baseeeprom",
                             "BaseModel",
                             "BaseVersion",
                             CMD_BOARD_BASEEEPROM_WRITE,
                             kBaseEepromCommitFailed};
const EepromKind kConEeprom{"ConEEPROM",
                            "coneeprom",
                            "ConEEPROM",
                            "Coneeprom_Brd",
                            "BoardInfo/ConModel",
                            "BoardInfo/ConVersion",
                            "BoardListing/ConEEPROM",
                            "ConModel",
                            "ConVersion",
                            CMD_BOARD_CONEEPROM_WRITE,
                            kConEepromCommitFailed};

// Written beside its name and renamed over it, or not at all: a backup the
// user may erase the EEPROM after must be whole.
bool writeBackupFile(const std::filesystem::path& path, const std::string& content) {
  if (const std::error_code error = uni::replaceFileContent(path.string(), content + '\n')) {
    UNI_LOG(EXQ, error) << "backup: " << uni::saveFailureText(path.string(), error);
    return false;
  }
  return true;
}

}  // namespace

std::int32_t KorvaNodeUtilWrapper::backupEeprom(const EepromKind& kind, std::int32_t board, const std::string& folder,
                                                std::string* content) {
  auto* node = gate("backupEeprom");
  if (!node) return kNotAttached;
  std::string text;
  const std::int32_t result = node->getBoardString(board, "", kind.item, text);
  if (result != 0) return result;
  pugi::xml_document document;
  if (!parse(document, text)) {
    UNI_LOG(EXQ, error) << "backup: the " << kind.root << " of board " << board << " is not XML";
    return kEepromBackupFailed;
  }
  const pugi::xml_node serial = document.document_element().first_element_by_path(kSerialPath);
  const std::string fileName = std::string(kind.filePrefix) + std::to_string(board) + "_" +
                               fileNamePart(document.document_element().attribute("Name").value()) + "_" +
                               fileNamePart(serial ? xpugi::getChildText(serial) : "NoSerial") + ".xml";
  if (!writeBackupFile(std::filesystem::path(folder) / fileName, text)) return kEepromBackupFailed;
  if (content) *content = std::move(text);
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::restoreEeprom(const EepromKind& kind, std::int32_t board,
                                                 const std::string& backupText) {
  auto* node = gate("restoreEeprom");
  if (!node) return kNotAttached;
  pugi::xml_document backup;
  if (!parse(backup, backupText)) return kEepromWriteFailed;
  if (std::strcmp(backup.document_element().name(), kind.root) != 0) {
    UNI_LOG(EXQ, error) << "restore: a backup of '" << backup.document_element().name() << "' is no " << kind.root;
    return kEepromMismatch;
  }
  std::string current;
  const std::int32_t read = node->getBoardString(board, "", kind.item, current);
  if (read > 0) return read;
  pugi::xml_document target;
  if (!parse(target, current) || textAt(backup, kind.modelPath) != textAt(target, kind.modelPath)) {
    UNI_LOG(EXQ, error) << "restore: the backup of model '" << textAt(backup, kind.modelPath) << "' does not fit the "
                        << kind.root << " of board " << board << " (model '" << textAt(target, kind.modelPath) << "')";
    return kEepromMismatch;
  }
  if (textAt(backup, kSerialPath) != textAt(target, kSerialPath))
    UNI_LOG(EXQ, info) << "restore: board " << board << " gets the serial number '" << textAt(backup, kSerialPath)
                       << "' back in place of '" << textAt(target, kSerialPath) << "'";
  if (node->setBoardString(board, "", kind.item, serialise(backup)) != 0) return kEepromWriteFailed;
  return node->setParam_i32(board, kind.commitCommand, 0) == 0 ? 0 : kind.commitFailure;
}

std::int32_t KorvaNodeUtilWrapper::writeEeprom(const EepromKind& kind, std::int32_t board, const std::string& serial,
                                               const std::string& model, const std::string& version) {
  auto* node = gate("writeEeprom");
  if (!node) return kNotAttached;
  if (backupFolder_.empty()) {
    UNI_LOG(EXQ, error) << "write: no folder for the backup of the " << kind.root << " of board " << board;
    return kConfigFolderFailed;
  }
  std::string current;
  const std::int32_t backup = backupEeprom(kind, board, backupFolder_, &current);
  if (backup != 0) return backup;

  pugi::xml_document document;
  parse(document, current);
  const bool sameModel = textAt(document, kind.modelPath) == model;
  if (sameModel) {
    // The factory calibration below BoardInfo stays as the board has it.
    replaceText(elementAt(document, kind.modelPath), model);
    replaceText(elementAt(document, kind.versionPath), version);
  } else {
    const std::string item = std::string("default/<") + kind.root + "  " + kind.modelAttribute + "='" +
                             attributeText(model) + "' " + kind.versionAttribute + "='" + attributeText(version) +
                             "'/>";
    std::string text;
    const std::int32_t result = node->getParamStruct_Str(kind.listingTarget, item, text);
    if (result != 0) return result;
    document.reset();
    if (!parse(document, text)) return kEepromWriteFailed;
  }
  const pugi::xml_node serialNode = document.document_element().first_element_by_path(kSerialPath);
  if (!serialNode) return kEepromWriteFailed;
  if (!serial.empty()) replaceText(serialNode, serial);
  if (node->setBoardString(board, "", kind.item, serialise(document)) != 0) return kEepromWriteFailed;
  return node->setParam_i32(board, kind.commitCommand, 0) == 0 ? 0 : kEepromWriteFailed;
}

std::int32_t KorvaNodeUtilWrapper::readEeprom(const EepromKind& kind, std::int32_t board, std::string& name,
                                              std::string& model, std::string& version, std::string& serial,
                                              bool& fromEeprom) {
  auto* node = gate("readEeprom");
  if (!node) return kNotAttached;
  std::string text;
  const std::int32_t result = node->getBoardString(board, "", kind.readItem, text);
  pugi::xml_document document;
  // Whatever text came with a failed request is not the EEPROM's.
  if (result > 0 || !parse(document, text)) return ERROR_XML_PARSING_FAILED;
  name = document.document_element().attribute("Name").value();
  model = textAt(document, kind.modelPath);
  version = textAt(document, kind.versionPath);
  serial = textAt(document, kSerialPath);
  fromEeprom = equalsIgnoringCase(textAt(document, "Source"), "E2Prom");
  return result;
}

std::int32_t KorvaNodeUtilWrapper::backupBaseEeprom(std::int32_t board, const std::string& folder) {
  return backupEeprom(kBaseEeprom, board, folder, nullptr);
}

std::int32_t KorvaNodeUtilWrapper::backupConEeprom(std::int32_t board, const std::string& folder) {
  return backupEeprom(kConEeprom, board, folder, nullptr);
}

std::int32_t KorvaNodeUtilWrapper::restoreBaseEeprom(std::int32_t board, const std::string& backupText) {
  return restoreEeprom(kBaseEeprom, board, backupText);
}

std::int32_t KorvaNodeUtilWrapper::restoreConEeprom(std::int32_t board, const std::string& backupText) {
  return restoreEeprom(kConEeprom, board, backupText);
}

std::int32_t KorvaNodeUtilWrapper::writeBaseEeprom(std::int32_t board, const std::string& serial, const std::string&,
                                                   const std::string& model, const std::string& version) {
  return writeEeprom(kBaseEeprom, board, serial, model, version);
}

std::int32_t KorvaNodeUtilWrapper::writeConEeprom(std::int32_t board, const std::string& serial, const std::string&,
                                                  const std::string& model, const std::string& version) {
  return writeEeprom(kConEeprom, board, serial, model, version);
}

std::int32_t KorvaNodeUtilWrapper::writeDeviceEeprom(std::int32_t board, const std::string& serial, const std::string&,
                                                     const std::string& model, const std::string&) {
  auto* node = gate("writeDeviceEeprom");
  if (!node) return kNotAttached;
  std::string text;
  const std::int32_t result = node->getParamStruct_Str(
      "BoardListing/Peripherals", "default/<DeviceEEPROM  BaseModel='" + attributeText(model) + "'/>", text);
  if (result != 0) return result;
  pugi::xml_document document;
  if (!parse(document, text)) return kEepromWriteFailed;
  const pugi::xml_node serialNode = document.document_element().child("SerialNumber");
  if (!serialNode) return kEepromWriteFailed;
  if (!serial.empty()) replaceText(serialNode, serial);
  return node->setBoardString(board, kDeviceTarget, "write", serialise(document)) == 0 ? 0 : kEepromWriteFailed;
}

std::int32_t KorvaNodeUtilWrapper::readBaseEeprom(std::int32_t board, std::string& name, std::string& model,
                                                  std::string& version, std::string& serial, bool& fromEeprom) {
  return readEeprom(kBaseEeprom, board, name, model, version, serial, fromEeprom);
}

std::int32_t KorvaNodeUtilWrapper::readConEeprom(std::int32_t board, std::string& name, std::string& model,
                                                 std::string& version, std::string& serial, bool& fromEeprom) {
  return readEeprom(kConEeprom, board, name, model, version, serial, fromEeprom);
}

std::int32_t KorvaNodeUtilWrapper::readDeviceEeprom(std::int32_t board, std::string& displayName, std::string& model,
                                                    std::string& version, std::string& serial, bool& notSimulated) {
  auto* node = gate("readDeviceEeprom");
  if (!node) return kNotAttached;
  std::string text;
  const std::int32_t result = node->getBoardString(board, kDeviceTarget, "read", text);
  pugi::xml_document document;
  if (result > 0 || !parse(document, text)) return ERROR_XML_PARSING_FAILED;
  displayName = textAt(document, "DisplayName");
  model = textAt(document, "Model");
  version = textAt(document, "Version");
  serial = textAt(document, "SerialNumber");
  notSimulated = !equalsIgnoringCase(textAt(document, "Source"), "Simulation");
  return result;
}

std::int32_t KorvaNodeUtilWrapper::eraseDeviceEeprom(std::int32_t board) {
  return setBoard("eraseDeviceEeprom", board, kDeviceTarget, "write", "");
}

}  // namespace exq
