// The sync-input mode setter and the sync-in defaults.
#include "SyncInDefaults.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>
#include <vector>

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
#include "SyncInItems.h"
#include "SyncItemText.h"
#include "SyncOutDefaults.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"
#include "UpdateTiming.h"

// Named rather than anonymous: this unit is compiled together with the
// sync-output defaults, whose helpers have the same names.
namespace sync_in_defaults {

using Record = BOARD_ACQUISITION_SYNC_IN_PROP;

// Stored in Mode by applySyncInDefaults when the board has no sync-in property. syncInSettingCode
// hands it out like any other mode code, so callers must expect it there.
constexpr uint32_t kModeNotUsed = 0x7FFFFC00u;

// Ties a setting's name to the record member that holds it, so one lookup serves all members of
// the same type. The member's type decides which table a setting belongs to and so how its default
// is read.
template <class Field>
struct NamedField {
  const char* name;
  Field Record::*field;
};
// Settings whose value is a code. Being listed here also lets a setting pull in the defaults of
// its dependents, since applySyncInSettingDefault follows "ReferenceNode" for these rows only.
// "Mode" is left out, so no default written through these tables can change it.
constexpr NamedField<uint32_t> kCodeFields[] = {
    {"Protocol", &Record::Protocol},
    {"DelayMechanism", &Record::DelayMechanism},
    {"IPMode", &Record::IPMode},
    {"IRIGFormat", &Record::IRIGFormat},
    {"InvertedInput", &Record::InvertedInput},
    {"TimeScale", &Record::TimeScale},
    {"UTCOffsetValid", &Record::UTCOffsetValid},
    {"AnnounceInterval", &Record::AnnounceInterval},
    {"SyncInterval", &Record::SyncInterval},
    {"DelayRequestInterval", &Record::DelayRequestInterval},
    {"TwoStepEnable", &Record::TwoStepEnable},
    {"Profile", &Record::Profile},
    {"FollowUpInfo", &Record::FollowUpInfo},
    {"PTPDestinationMac", &Record::PTPDestinationMac},
};
constexpr NamedField<float> kFloatFields[] = {
    {"PropCoeff", &Record::PropCoeff},   {"IntCoeff", &Record::IntCoeff},     {"ControlValue", &Record::ControlValue},
    {"majorSdoId", &Record::majorSdoId}, {"minorSdoId", &Record::minorSdoId}, {"DomainNumber", &Record::DomainNumber},
    {"Priority1", &Record::Priority1},   {"Priority2", &Record::Priority2},
};
// These members are optional: one that has received no value stays empty, and its getter then
// writes the not-used marker instead of a number.
constexpr NamedField<std::optional<ScalarSteps>> kStepsFields[] = {
    {"CorrectionLimit", &Record::CorrectionLimit},
    {"CableLengthCompensation", &Record::CableLengthCompensation},
    {"FixedOffset", &Record::FixedOffset},
    {"UTCOffset", &Record::UTCOffset},
};

// Linear search that ignores case. The result points into the static table, so it stays valid, and
// null means the name belongs to another table or to none.
template <class Field, std::size_t N>
const NamedField<Field>* rowOf(const NamedField<Field> (&rows)[N], const std::string& name) {
  for (const NamedField<Field>& row : rows)
    if (equalsIgnoreCase(name, row.name)) return &row;
  return nullptr;
}

// The default into the field of that name; false for a name that is none.
bool writeFieldDefault(const Prop::Property& property, Record& record, const std::string& setting, int& result) {
  // Cleared up front, so a caller that ignores the return value reads 0 for an unknown name.
  result = 0;
  if (const auto* row = rowOf(kCodeFields, setting)) {
    result = readDefaultUInt(property, record.*(row->field));
  } else if (const auto* row = rowOf(kFloatFields, setting)) {
    result = readDefaultFloat(property, record.*(row->field));
  } else if (const auto* row = rowOf(kStepsFields, setting)) {
    // Without a readable rational default the member keeps what it held and result stays 0, so the
    // gap is not reported as an error.
    if (const std::optional<RationalScalar> value = rationalDefaultOf(property))
      record.*(row->field) = quantizeScalarByResolution(property, *value);
  } else if (equalsIgnoreCase(setting, "AnnounceReceiptTimeout")) {
    // Handled apart from the tables because it is the one member kept as float steps, a type none
    // of the three tables covers.
    result = readDefaultFloatSteps(property, record.AnnounceReceiptTimeout);
  } else {
    // False means only that the name is unknown. A known setting whose default could not be read
    // returns true with a non-zero result.
    return false;
  }
  return true;
}

using sync_item_text::logged;

}  // namespace sync_in_defaults

namespace sid = sync_in_defaults;

// Gives validators the current code of another setting by name; scopeOf in the setter rows passes
// it on as the reader.
uint32_t syncInSettingCode(BOARD_ACQUISITION_SYNC_IN_PROP& record, const std::string& name) {
  if (equalsIgnoreCase(name, "mode")) return record.Mode;
  // "PTPDestinationMac" has a row because it takes a default like the others, yet this lookup
  // answers it as having no code.
  if (const auto* row = sid::rowOf(sid::kCodeFields, name);
      row != nullptr && !equalsIgnoreCase(name, "PTPDestinationMac"))
    return record.*(row->field);
  // All bits set stands for "no code under this name", which is also the answer for numeric
  // settings such as "PropCoeff".
  return 0xFFFFFFFFu;
}

// Callback that writes one dependent's default, used by applySyncInSettingDefault and by the
// setters' scope. It returns nothing, so a failure shows up only in the log, and a name without a
// member is passed over silently.
void assignReferencedSyncInSetting(const Prop::Property& referenced, BOARD_ACQUISITION_SYNC_IN_PROP& record,
                                   const std::string& setting) {
  int result = 0;
  if (sid::writeFieldDefault(referenced, record, setting, result))
    sid::logged(result, "sync-in dependent default", setting);
}

// Writes the setting's own default first and then those of its dependents, because the dependents
// are chosen by the code just stored in the record. The result covers the setting's own default;
// failures among dependents are logged by the callback.
int applySyncInSettingDefault(const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_IN_PROP& record,
                              const std::string& setting) {
  const Prop::Property* property = modeSettings.find(setting);
  // A mode need not define every setting. A missing one is no error, and its member keeps the
  // value left by the reset.
  if (property == nullptr) return 0;
  int result = 0;
  sid::writeFieldDefault(*property, record, setting, result);
  const auto* coded = sid::rowOf(sid::kCodeFields, setting);
  const Prop::ValueVariant* references = property->findAttribute("ReferenceNode");
  if (coded != nullptr && references != nullptr)
    applyReferencedDefaults(record, references->toString(), *property, record.*(coded->field), modeSettings,
                            assignReferencedSyncInSetting);
  return result;
}

int applySyncInModeDefaults(const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_IN_PROP& record) {
  record.reset();
  int result = 0;
  // "Profile" first, whose value picks its dependents' variants; then the
  // settings in row order, "Mode" left out.
  std::vector<const char*> order{"Profile"};
  for (const char* name : kSyncInSettingNames)
    if (std::string_view(name) != "Mode" && std::string_view(name) != "Profile") order.push_back(name);
  for (const char* setting : order) {
    // A default the document gives in a form that cannot be read spoils
    // that setting only.
    int step = 0;
    try {
      step = applySyncInSettingDefault(modeSettings, record, setting);
    } catch (const std::exception& e) {
      KORVA_LOG(LogOnError, "sync-in default {}: {}", setting, e.what());
      // The failure still enters the merged result below, so the caller learns of it although the
      // loop goes on with the next setting.
      step = ERR_INTERNAL_ERROR;
    }
    result = mergeErrorCode(result, sid::logged(step, "sync-in default", setting));
  }
  return result;
}

// Runs the commands the board's document lists under DefaultSettings for this mode. A board
// without a document and a mode without such commands both count as success.
int applySyncInModeDefaultSettings(int board, uint32_t mode) {
  if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  if (document == nullptr) return 0;
  const std::string path =
      fmt::format("//AcquisitionProperties/AcqProp/SyncSettings/SyncIn/Mode[@Mode='{}']/DefaultSettings/Setting",
                  syncInModeName(mode));
  const pugi::xpath_node_set nodes = document->select_nodes(path.c_str());
  return nodes.empty() ? 0 : applyDefaultSettingNodes(board, nodes);
}

// Repeats only the document's commands for the mode now stored; unlike a mode change it neither
// resets the record nor applies the property defaults.
int applySyncInCurrentModeDefaultSettings(int board) {
  return applySyncInModeDefaultSettings(board, getBoardTimingState(board).Mode);
}

int SetTimingSyncInMode_Str(int nBoardNo, int, const char* pcVal) {
  const Prop::Property* syncIn = findSyncInProperty(nBoardNo);
  if (syncIn == nullptr) return WARNING_SYNC_IN_MODE_NOT_USED;
  // Null is treated as empty text. The text becomes a code and the code a name again, so the
  // lookup below uses the name belonging to the code and not the caller's spelling.
  const uint32_t code = getSyncInValueCode(pcVal != nullptr ? pcVal : "", 0x10000);
  const Prop::Property* mode = syncIn->subProperties.find(getSyncInValueName(code, 0x10000));
  if (mode == nullptr) return sid::logged(ERROR_SYNC_IN_MODE_NOT_VALID, "sync-in mode", pcVal != nullptr ? pcVal : "");
  // A DefaultSettings command that sets the mode again would reset what
  // the run has set so far and start the run anew.
  if (DefaultSettingsRun::active(nBoardNo))
    return sid::logged(ERR_INTERNAL_ERROR, "sync-in mode set from within DefaultSettings of board",
                       std::to_string(nBoardNo));
  BOARD_ACQUISITION_SYNC_IN_PROP& record = getBoardTimingState(nBoardNo);
  // Must be read before the assignment below, since record refers to the board's live state and
  // the old mode would otherwise be lost for the comparison at the end.
  const uint32_t old = record.Mode;
  // The mode is stored before any default runs because the setters look up their setting under the
  // board's current mode; commands run below would otherwise be checked against the previous one.
  record.Mode = code;
  // Property defaults come first and the document's commands second, so a command can override a
  // default. The other order would let the reset wipe what the commands had set.
  int result = applySyncInModeDefaults(mode->subProperties, record);
  result = mergeErrorCode(result, applySyncInModeDefaultSettings(nBoardNo, code));
  sid::logged(result, fmt::format("SetTimingSyncInMode_Str board {} \"{}\"", nBoardNo, pcVal), "");
  // The connectors keep their modes while the input mode stays; what they
  // cannot take is logged by their own defaults, the input mode stands.
  if (code != old) applySyncOutDefaults(nBoardNo, 0);
  return result;
}

// Picks the start mode in falling priority: the persisted one, the property's "Default", then
// "Disable". The choice is applied by setting the Mode parameter, not by writing the record here.
int applySyncInDefaults(int board) {
  if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  const Prop::Property* syncIn = findSyncInProperty(board);
  BOARD_ACQUISITION_SYNC_IN_PROP& record = getBoardTimingState(board);
  if (syncIn == nullptr) {
    record.Mode = sid::kModeNotUsed;
    record.reset();
    return ERR_NONE;
  }
  const Prop::ValueVariant* fallback = syncIn->findAttribute("Default");
  std::string mode = fallback != nullptr ? fallback->toString() : std::string();
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const std::shared_ptr<param_update_timing::IfUpdateTiming> updater = backends ? backends->getUpdateTiming() : nullptr;
  // Without backends or an updater there is nothing persisted to read, and the document's default
  // stands.
  if (updater) {
    if (const auto persisted = updater->getPersistentSettings()) {
      const std::string kept = persisted->get().getSetting("SyncIn/Mode");
      if (!kept.empty()) mode = kept;
    }
  }
  // Reached only if neither source gave a mode; a persisted mode is enough even when the property
  // has no "Default".
  if (fallback == nullptr && mode.empty()) {
    if (syncIn->subProperties.find("Disable") == nullptr) {
      KORVA_LOG(LogOnError, "SyncIn of board {} has no default mode and no \"Disable\": the record is reset", board);
      record.reset();
      return ERR_NONE;
    }
    mode = "Disable";
  }
  // For board 2 the target is "BoardID2/AcqProp/SyncSettings/SyncIn".
  return InternalSetParamStruct_str(fmt::format("BoardID{}/AcqProp/SyncSettings/SyncIn", board), "Mode", mode);
}
