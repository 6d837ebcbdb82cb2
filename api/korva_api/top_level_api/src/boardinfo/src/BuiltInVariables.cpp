// The built-in board variables document: one "Board" element with the
// board's run-time values, in a fixed order. The values are a snapshot of
// the moment of the build; the board object keeps the document until its
// documents are released.
#include "BuiltInVariables.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardDescription.h"
#include "BoardDescriptionHelpers.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardOpenedHere.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "E2PromManager.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "ManageEepromData.h"
#include "boardInfoSystemInfo.h"
#include "xpugi/text.h"

namespace builtin_variables {

namespace {

constexpr int kArchetypeCtrl = 13;
constexpr int kArchetypeCtrlV2 = 14;
constexpr int kArchetypeCtrlV2A = 15;
constexpr std::int32_t kSourceSafeDefault = 1;
constexpr int kBaseBackup = 1;
constexpr int kConnectorBackup = 2;
constexpr std::uint32_t kAoListLengthRegister = 0xAF0;
constexpr int kCanFdChannels = 4;
constexpr const char* kNotAvailable = "NA";
constexpr const char* kSimulatedSerial = "12345678";

bool isChassisController(int archetype) { return archetype >= kArchetypeCtrl && archetype <= kArchetypeCtrlV2A; }

void appendText(pugi::xml_node board, const char* name, const std::string& text) {
  pugi::xml_node element = board.append_child(name);
  element.text().set(text.c_str());
}

std::string statusOf(std::int32_t source) { return source == kSourceSafeDefault ? "ERROR" : "OK"; }

std::string backupFile(int board, int kind, const char* none) {
  std::string path;
  return HaveEEPROMBackup(board, kind, path) ? path : none;
}

// The rows of the CAN FD channels, one child per channel; no proxy leaves
// them without text.
template <class Value>
void appendCanRows(pugi::xml_node board, const char* name, const std::shared_ptr<IfBoardCanProxy>& proxy, Value value) {
  pugi::xml_node row = board.append_child(name);
  for (int channel = 0; channel < kCanFdChannels; ++channel) {
    pugi::xml_node child = row.append_child(fmt::format("CANFD{}", channel).c_str());
    if (proxy) child.text().set(value(*proxy, channel).c_str());
  }
}

}  // namespace

std::string headerStatus(std::int32_t source, const std::string& serial) {
  switch (source) {
    case 0:
    case 2:
      return kNotAvailable;
    case 1:
      if (serial.empty() || serial == kSimulatedSerial) return "ERROR";
      return serial.find_first_not_of("0123456789ABCDEF") == std::string::npos ? "OK" : "ERROR";
    case 3:
    case 4:
      return serial == kSimulatedSerial ? "ERROR" : "OK";
    default:
      return {};
  }
}

std::string usageText(std::uint64_t used, std::uint64_t capacity) {
  if (capacity == 0) return kNotAvailable;
  return fmt::format("{} %", used * 100 / capacity);
}

std::string slotNumber(int archetype, std::int32_t slot, std::int32_t chassis, std::int32_t slotOffset) {
  if (archetype == kArchetypeCtrl) return "-1";
  if (archetype == kArchetypeCtrlV2 || archetype == kArchetypeCtrlV2A) return "0";
  std::int64_t number = slot;
  if (chassis != -1) number += slotOffset;
  if (number < 0) number = std::int64_t{slotOffset} + 1000;
  return std::to_string(number);
}

std::string segmentNumber(int archetype, std::int32_t segment) {
  if (!isChassisController(archetype)) return "-1";
  return std::to_string(segment < 0 ? -1 : segment);
}

}  // namespace builtin_variables

pugi::xml_node AppendBuiltInBoardVariables(pugi::xml_node parent, int board, const pugi::xml_node& key) {
  namespace bv = builtin_variables;
  pugi::xml_node element = parent.append_child("Board");
  element.append_attribute("board_id") = board;
  const BOARD_PROP& record = g_boardProps[board];
  BoardOpenedHere opened(board);

  const std::string name = key.child_value("DisplayName");
  const std::string internalName = key.child("InternalId").child_value("InternalName");
  const int archetype = parseBoardTypeName(key.child("InternalId").child_value("Archetype"));
  KorvaBoardMgr& boards = getBoardMgr();
  const auto facets = boards.part<BoardFacetAccess>(board);
  const std::int32_t baseSource = facets->getBaseE2PromXMLSource();
  const char* prefix = baseSource == bv::kSourceSafeDefault ? "[E2PROM-ERROR]" : "";

  bv::appendText(element, "BoardID", std::to_string(board));
  bv::appendText(element, "BoardName", prefix + name);
  bv::appendText(element, "InternalBoardName", prefix + internalName);
  bv::appendText(element, "BoardFWRevision", fmt::format("{:08X}", record.TypeInfo.BaseFWRevision));
  bv::appendText(element, "MCUFWRevision", fmt::format("{:08X}", record.TypeInfo.FirmwareWord));
  // Only a board with a timing microcontroller is asked, once: the getter
  // answers at once without microcontroller access.
  std::string mac;
  if (GetBoardInfoPTPMacAddress_Str(board, 0, mac) != 0) mac = "00:00:00:00:00:00";
  bv::appendText(element, "MCUMACAddress", mac);
  std::uint32_t aoLengths = 0;
  if (!RtReadRegisterChecked(board, 1, bv::kAoListLengthRegister, aoLengths)) aoLengths = 0;
  bv::appendText(element, "MaxAoTotalAbritaryWaveformListLength", std::to_string(aoLengths & 0xFFFFFFu));
  bv::appendText(element, "MaxAoSinglePatternAbritaryWaveformListLength", std::to_string((aoLengths >> 2) & 0x3FFFFFu));
  bv::appendText(element, "ConFWRevision", fmt::format("{:08X}", 0u));

  const BOARD_SYSTEM_INFO& place = record.SystemInfo;
  KorvaEnclosureMgr& enclosures = getEnclosureMgr();
  const KorvaEnclosure& enclosure = enclosures.getEnclosure(static_cast<std::size_t>(place.ChassisNo));
  bv::appendText(element, "BoardPXISlotNo",
                 bv::slotNumber(archetype, place.SlotNo, place.ChassisNo, enclosure.SlotNoOffset));
  bv::appendText(element, "BoardInternalSegmentNo", bv::segmentNumber(archetype, place.BoardInternalSegmentNo));
  bv::appendText(element, "BoardChassisNo", std::to_string(static_cast<std::uint32_t>(place.ChassisNo)));
  bv::appendText(element, "BoardPCIDeviceID", "Currently not available within API");
  bv::appendText(element, "BoardPCIBusNo", std::to_string(static_cast<std::uint32_t>(place.PCIBusNo)));
  bv::appendText(element, "BoardPCIDevNo", std::to_string(static_cast<std::uint32_t>(place.DevNo)));

  const std::string baseSerial = facets->getSerialNumberFromE2Prom();
  const std::shared_ptr<IfE2PromMgr> manager = facets->getE2PromMgr();
  bv::appendText(element, "BaseE2PromStatus", bv::statusOf(baseSource));
  bv::appendText(element, "BaseE2PromHeaderStatus", bv::headerStatus(baseSource, baseSerial));
  bv::appendText(element, "BaseE2PromHeaderSerialNo", baseSerial.empty() ? "ERROR" : baseSerial);
  bv::appendText(element, "BaseE2PromAutoBackupFile",
                 bv::backupFile(board, bv::kBaseBackup, "ERROR_BASEEEPROM_NO_BACKUP_FILE"));
  bv::appendText(element, "BaseE2PromE2PromUsage",
                 manager ? bv::usageText(manager->getBytesRead(), manager->getE2PromSize()) : bv::kNotAvailable);
  bv::appendText(element, "BaseE2PromFormatVersion", std::to_string(manager ? manager->getVersion() : 0u));

  // The connector EEPROM has no manager that reports its usage and format
  // version: those two rows say so rather than give made-up values.
  const bool connector = lookupKey2NameByBaseModel(board);
  const std::int32_t conSource = facets->getConE2PromXMLSource();
  const std::string conSerial = boards.part<BoardIdentity>(board)->getSerialNumber();
  const auto connectorRow = [connector](const std::string& text) { return connector ? text : bv::kNotAvailable; };
  bv::appendText(element, "ConE2PromStatus", connectorRow(bv::statusOf(conSource)));
  bv::appendText(element, "ConE2PromHeaderStatus", connectorRow(bv::headerStatus(conSource, conSerial)));
  bv::appendText(element, "ConE2PromHeaderSerialNo", connectorRow(conSerial.empty() ? "ERROR" : conSerial));
  bv::appendText(
      element, "ConE2PromAutoBackupFile",
      connector ? bv::backupFile(board, bv::kConnectorBackup, "ERROR_CONEEPROM_NO_BACKUP_FILE") : bv::kNotAvailable);
  bv::appendText(element, "ConE2PromE2PromUsage", bv::kNotAvailable);
  bv::appendText(element, "ConE2PromFormatVersion", bv::kNotAvailable);

  const auto backends = boards.part<BoardBackendAccess>(board);
  const std::shared_ptr<IfBoardCanProxy> proxy = backends->getCANBackendProxy();
  bv::appendCanRows(element, "BaseClock", proxy, [](IfBoardCanProxy& can, int channel) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", can.getClockFrequency(channel));
    return std::string(text);
  });
  bv::appendCanRows(element, "CanTransceiverInfo", proxy, [](IfBoardCanProxy& can, int channel) {
    std::string text;
    can.getTransceiverInfo(channel, text);
    return text;
  });
  return element;
}
