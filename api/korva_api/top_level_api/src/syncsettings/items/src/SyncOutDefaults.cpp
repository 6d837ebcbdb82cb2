// The defaults of the sync-output connectors.
#include "SyncOutDefaults.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropertyReaders.h"
#include "SyncItemText.h"
#include "SyncOutBackend.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"
#include "UpdateTiming.h"

namespace {

using Record = BOARD_ACQUISITION_SYNC_OUT_PROP;

// The mode defaults in the order they are written. Protocol and
// DelayRequestInterval are not among them: they stay not used unless a
// dependent default, a DefaultSettings command or a setter gives them one.
constexpr const char* kModeDefaultOrder[] = {"Profile",
                                             "Frequency",
                                             "ContinuousOutput",
                                             "DelayMechanism",
                                             "IPMode",
                                             "majorSdoId",
                                             "minorSdoId",
                                             "DomainNumber",
                                             "Priority1",
                                             "Priority2",
                                             "FixedOffset",
                                             "TimeScale",
                                             "UTCOffsetValid",
                                             "UTCOffset",
                                             "AnnounceInterval",
                                             "SyncInterval",
                                             "AnnounceReceiptTimeout",
                                             "TwoStepEnable",
                                             "FollowUpInfo",
                                             "PTPDestinationMac"};

struct CodeField {
  const char* name;
  std::uint32_t Record::*field;
};
constexpr CodeField kCodeFields[] = {
    {"ContinuousOutput", &Record::ContinuousOutput},
    {"Protocol", &Record::Protocol},
    {"DelayMechanism", &Record::DelayMechanism},
    {"Profile", &Record::Profile},
    {"IPMode", &Record::IPMode},
    {"TimeScale", &Record::TimeScale},
    {"UTCOffsetValid", &Record::UTCOffsetValid},
    {"AnnounceInterval", &Record::AnnounceInterval},
    {"SyncInterval", &Record::SyncInterval},
    {"DelayRequestInterval", &Record::DelayRequestInterval},
    {"TwoStepEnable", &Record::TwoStepEnable},
    {"FollowUpInfo", &Record::FollowUpInfo},
    {"PTPDestinationMac", &Record::PTPDestinationMac},
};

struct FloatField {
  const char* name;
  float Record::*field;
};
constexpr FloatField kFloatFields[] = {
    {"majorSdoId", &Record::majorSdoId}, {"minorSdoId", &Record::minorSdoId}, {"DomainNumber", &Record::DomainNumber},
    {"Priority1", &Record::Priority1},   {"Priority2", &Record::Priority2},
};

struct StepsField {
  const char* name;
  std::optional<ScalarSteps> Record::*field;
};
constexpr StepsField kStepsFields[] = {{"FixedOffset", &Record::FixedOffset}, {"UTCOffset", &Record::UTCOffset}};

template <class Row, std::size_t N>
const Row* rowOf(const Row (&rows)[N], const std::string& name) {
  for (const Row& row : rows)
    if (equalsIgnoreCase(name, row.name)) return &row;
  return nullptr;
}

// A rational default in whole steps of the setting's resolution.
void writeScalarStepsDefault(const Prop::Property& property, std::optional<ScalarSteps>& out) {
  if (const std::optional<RationalScalar> value = rationalDefaultOf(property))
    out = quantizeScalarByResolution(property, *value);
}

// The default of a field shared by the mode defaults and the dependent
// defaults; false when the name is none of these fields.
bool writeFieldDefault(const Prop::Property& property, Record& record, const std::string& setting, int& result) {
  if (const CodeField* row = rowOf(kCodeFields, setting)) {
    result = readDefaultUInt(property, record.*(row->field));
    return true;
  }
  if (const FloatField* row = rowOf(kFloatFields, setting)) {
    result = readDefaultFloat(property, record.*(row->field));
    return true;
  }
  if (const StepsField* row = rowOf(kStepsFields, setting)) {
    writeScalarStepsDefault(property, record.*(row->field));
    result = 0;
    return true;
  }
  if (equalsIgnoreCase(setting, "AnnounceReceiptTimeout")) {
    result = readDefaultFloatSteps(property, record.AnnounceReceiptTimeout);
    return true;
  }
  return false;
}

// The guard of the DefaultSettings runs, by board. The runs of one board
// come from one thread at a time (under the API lock, or on the worker of
// that board), so a plain flag per board serves.
std::array<bool, kBoardPropCount> gDefaultSettingsRunning{};

bool isSyncSettingsPath(const std::string& path) {
  constexpr std::string_view kPrefix = "AcqProp/SyncSettings/";
  return path.size() > kPrefix.size() && equalsIgnoreCase(std::string_view(path).substr(0, kPrefix.size()), kPrefix);
}

std::shared_ptr<KorvaBoardBackends> backendsOf(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
}

// The value in the setting's "Unit" when it has one of the value's kind
// ("1 kHz" for a frequency in Hz is 1000 Hz).
RationalScalar inSettingUnit(const Prop::Property& property, const RationalScalar& value) {
  const Prop::ValueVariant* unit = property.findAttribute("Unit");
  if (unit == nullptr) return value;
  const uint32_t code = unitFromName(unit->toString());
  return value.hasSameUnitKind(code) ? RationalScalar(value.convertTo(code)) : value;
}

using sync_item_text::logged;

}  // namespace

const char* syncOutSettingName(std::uint32_t Record::*field) {
  for (const CodeField& row : kCodeFields)
    if (row.field == field) return row.name;
  return "";
}

const char* syncOutSettingName(float Record::*field) {
  for (const FloatField& row : kFloatFields)
    if (row.field == field) return row.name;
  return "";
}

const char* syncOutSettingName(std::optional<ScalarSteps> Record::*field) {
  for (const StepsField& row : kStepsFields)
    if (row.field == field) return row.name;
  return "";
}

DefaultSettingsRun::DefaultSettingsRun(int board) : board_(board) {
  if (board_ < 0 || board_ >= kBoardPropCount) return;
  entered_ = !gDefaultSettingsRunning[board_];
  gDefaultSettingsRunning[board_] = true;
}

bool DefaultSettingsRun::active(int board) {
  return board >= 0 && board < kBoardPropCount && gDefaultSettingsRunning[board];
}

DefaultSettingsRun::~DefaultSettingsRun() {
  if (entered_) gDefaultSettingsRunning[board_] = false;
}

std::optional<RationalScalar> rationalDefaultOf(const Prop::Property& property) {
  const Prop::ValueVariant* value = property.findAttribute("Default");
  if (value == nullptr || value->tag() == Prop::ValueVariant::None) return std::nullopt;
  if (!value->isText()) return value->asRationalScalar();
  // The reader keeps attributes as texts: "<value> <unit>".
  const std::string text = value->toString();
  if (text.empty()) return std::nullopt;
  const std::size_t blank = text.find(' ');
  const std::string number = text.substr(0, blank);
  const std::string unit = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  Scalar parsed;
  if (!parseRationalScalarChecked(number, unit, parsed) || !parsed.isValid())
    throw std::runtime_error("Default \"" + text + "\" is no rational scalar");
  return RationalScalar(parsed);
}

int applySyncOutSettingDefault(const std::shared_ptr<sync_out::IfSyncOutBackend>& backend,
                               const Prop::PropertyMap& modeSettings, Record& record, const std::string& setting) {
  const Prop::Property* property = modeSettings.find(setting);
  if (property == nullptr) return 0;
  if (equalsIgnoreCase(setting, "Frequency")) {
    if (!backend) return 0;
    if (const std::optional<RationalScalar> requested = rationalDefaultOf(*property))
      record.Frequency = backend->adjustFrequency(property, inSettingUnit(*property, *requested));
    return 0;
  }
  int result = 0;
  if (!writeFieldDefault(*property, record, setting, result)) return 0;
  const CodeField* coded = rowOf(kCodeFields, setting);
  const Prop::ValueVariant* references = property->findAttribute("ReferenceNode");
  if (coded != nullptr && references != nullptr)
    result = mergeErrorCode(
        result, applyReferencedDefaults(record, references->toString(), *property, record.*(coded->field), modeSettings,
                                        assignReferencedSyncOutSetting));
  return result;
}

int applySyncOutModeDefaults(const std::shared_ptr<sync_out::IfSyncOutBackend>& backend,
                             const Prop::PropertyMap& modeSettings, Record& record) {
  record.reset();
  int result = 0;
  for (const char* setting : kModeDefaultOrder) {
    // A default the document gives in a form that cannot be read spoils
    // that setting only.
    int step = 0;
    try {
      step = applySyncOutSettingDefault(backend, modeSettings, record, setting);
    } catch (const std::exception& e) {
      KORVA_LOG(LogOnError, "sync-out default {}: {}", setting, e.what());
      step = ERR_INTERNAL_ERROR;
    }
    result = mergeErrorCode(result, logged(step, "sync-out default", setting));
  }
  return result;
}

void assignReferencedSyncOutSetting(const Prop::Property& referenced, Record& record, const std::string& setting) {
  if (equalsIgnoreCase(setting, "ContinuousOutput")) return;
  int result = 0;
  if (writeFieldDefault(referenced, record, setting, result)) logged(result, "sync-out dependent default", setting);
}

int applyDefaultSettingNodes(int board, const pugi::xpath_node_set& nodes) {
  const DefaultSettingsRun run(board);
  if (!run.entered()) {
    KORVA_LOG(LogOnError, "DefaultSettings of board {} started again from within their own run: skipped", board);
    return ERR_INTERNAL_ERROR;
  }
  int result = 0;
  for (const pugi::xpath_node& found : nodes) {
    const pugi::xml_node node = found.node();
    const std::string path = node.attribute("Path").value();
    const std::string item = node.attribute("Item").value();
    const std::string text = node.text().get();
    int rc = ERR_TARGET_UNKNOWN;
    if (isSyncSettingsPath(path))
      rc = InternalSetParamStruct_str(fmt::format("BoardID{}/{}", board, path), item, text);
    else
      KORVA_LOG(LogOnError, "DefaultSettings target \"{}\" is no synchronisation setting: not run", path);
    result = mergeErrorCode(result, logged(rc, "DefaultSettings " + path, item));
  }
  return result;
}

int applySyncOutModeDefaultSettings(int board, uint32_t syncInMode, uint32_t syncOutMode,
                                    const std::string& connector) {
  if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  if (document == nullptr) return 0;
  const std::string path = fmt::format(
      "//AcquisitionProperties/AcqProp/SyncSettings/SyncIn/Mode[@Mode='{}']/SyncOut/{}/Mode[@Mode='{}']"
      "/DefaultSettings/Setting",
      syncInModeName(syncInMode), canonicalSyncConnectorName(connector), syncOutModeName(syncOutMode));
  const pugi::xpath_node_set nodes = document->select_nodes(path.c_str());
  return nodes.empty() ? 0 : applyDefaultSettingNodes(board, nodes);
}

int applySyncOutDefaults(int board, int usePersistedModes) {
  if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  const Prop::Property* syncOut = findAcqPropertyMode(board, getBoardTimingState(board).Mode, "SyncOut");
  if (syncOut == nullptr) return 0;
  const std::shared_ptr<KorvaBoardBackends> backends = backendsOf(board);
  const std::shared_ptr<param_update_timing::IfUpdateTiming> updater = backends ? backends->getUpdateTiming() : nullptr;
  int result = 0;
  for (const char* connector : {"AUX", "RJ45", "BNC"}) {
    Record* record = findSyncConnectorProp(board, connector);
    const Prop::Property* property = syncOut->subProperties.find(connector);
    if (property == nullptr) {
      record->Mode = 0x7FFFFC00u;
      record->reset();
      continue;
    }
    const Prop::ValueVariant* fallback = property->findAttribute("Default");
    std::string mode = fallback != nullptr ? fallback->toString() : std::string();
    if (usePersistedModes == 1 && updater) {
      // A connector the updater keeps no mode for keeps its default.
      if (const auto persisted = updater->getPersistentSettings()) {
        const std::string kept = persisted->get().getSetting(fmt::format("SyncIn/SyncOut/{}/Mode", connector));
        if (!kept.empty()) mode = kept;
      }
    }
    if (mode.empty()) {
      KORVA_LOG(LogOnError, "sync-out connector {} of board {} has no default mode: left as it is", connector, board);
      result = mergeErrorCode(result, ERR_INTERNAL_ERROR);
      continue;
    }
    // The mode setter applies everything that follows from the mode.
    result = mergeErrorCode(
        result, InternalSetParamStruct_str(
                    fmt::format("BoardID{}/AcqProp/SyncSettings/SyncIn/SyncOut/{}", board, connector), "Mode", mode));
  }
  return result;
}
