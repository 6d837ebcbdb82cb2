// The setters of the sync-output items.
#include "SyncOutSetters.h"

#include <exception>
#include <string_view>

#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "SyncInDefaults.h"
#include "SyncItemText.h"
#include "SyncOutBackend.h"
#include "SyncOutDefaults.h"
#include "SyncSettingsModel.h"

namespace {

using Record = BOARD_ACQUISITION_SYNC_OUT_PROP;

constexpr int32_t kFrequencyBase = 311300;
constexpr int32_t kContinuousOutputBase = 311400;

using sync_item_text::logged;

// The connector below "SyncOut" of the board's sync-in mode, under the
// connector's own spelling; null when either is missing.
const Prop::Property* connectorProperty(int board, uint32_t syncInMode, const std::string& connector) {
  const Prop::Property* syncOut = findAcqPropertyMode(board, syncInMode, "SyncOut");
  return syncOut != nullptr ? syncOut->subProperties.find(canonicalSyncConnectorName(connector)) : nullptr;
}

// The setting of the connector's current mode; null when a level is missing.
const Prop::Property* currentModeSetting(const SyncOutTarget& target, uint32_t syncInMode, const char* setting) {
  const Prop::Property* connector = connectorProperty(target.board, syncInMode, target.connector);
  const Prop::Property* mode =
      connector != nullptr ? connector->subProperties.find(getSyncOutValueName(target.record->Mode, 0x10000)) : nullptr;
  return mode != nullptr ? mode->subProperties.find(setting) : nullptr;
}

std::shared_ptr<sync_out::IfSyncOutBackend> backendOf(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getSyncOutBackend();
}

}  // namespace

int setSyncOutMode(const SyncOutTarget& target, const std::string& mode,
                   const std::shared_ptr<sync_out::IfSyncOutBackend>& backend) {
  if (target.record == nullptr) return ERR_TARGET_UNKNOWN;
  const uint32_t syncInMode = getBoardTimingState(target.board).Mode;
  const Prop::Property* connector = connectorProperty(target.board, syncInMode, target.connector);
  const uint32_t code = getSyncOutValueCode(mode.c_str(), 0x10000);
  const Prop::Property* modeProperty =
      connector != nullptr ? connector->subProperties.find(getSyncOutValueName(code, 0x10000)) : nullptr;
  if (modeProperty == nullptr)
    return logged(ERROR_SYNC_OUT_MODE_NOT_VALID, "sync-out mode \"" + mode + "\" of", target.connector);
  // What the connector does is the back end's to set up: without one the
  // record would claim a mode nothing runs.
  if (!backend) return logged(ERR_INTERNAL_ERROR, "sync-out mode without sync-output back end:", target.connector);
  const std::string name = canonicalSyncConnectorName(target.connector);
  // A DefaultSettings command that sets a mode would reset what its run has
  // set so far; the run's own mode stands.
  if (DefaultSettingsRun::active(target.board))
    return logged(ERR_INTERNAL_ERROR, "sync-out mode set from within DefaultSettings of", name);
  Record& record = *target.record;
  record.Mode = code;
  int result = applySyncOutModeDefaults(backend, modeProperty->subProperties, record);
  result = mergeErrorCode(result, logged(applySyncInCurrentModeDefaultSettings(target.board),
                                         "sync-in DefaultSettings again for the sync-out mode of", name));
  result = mergeErrorCode(result, logged(applySyncOutModeDefaultSettings(target.board, syncInMode, code, name),
                                         "DefaultSettings of the sync-out mode of", name));
  return mergeErrorCode(result, logged(backend->updateImplicitSettings(record, static_cast<int>(syncInMode), name),
                                       "implicit settings of the sync-out mode of", name));
}

int setSyncOutFrequency(const SyncOutTarget& target, const std::string& value,
                        const std::shared_ptr<sync_out::IfSyncOutBackend>& backend) {
  if (target.record == nullptr) return ERR_TARGET_UNKNOWN;
  const uint32_t syncInMode = getBoardTimingState(target.board).Mode;
  const Prop::Property* setting = currentModeSetting(target, syncInMode, "Frequency");
  if (setting == nullptr) return -(kFrequencyBase + 10);
  if (const std::optional<BeyondExactRequest> beyond = beyondExactRequest(value)) {
    const int answer =
        beyondExactAnswer(*beyond, *setting, SettingErrorCodes::numeric(kFrequencyBase), ERR_INTERNAL_ERROR);
    return answer == ERR_INTERNAL_ERROR
               ? logged(answer, "sync-out Frequency without limits or unit of", target.connector)
               : answer;
  }
  Scalar request;
  try {
    request = parseRationalScalarText(value);
  } catch (const std::exception&) {
    return kFrequencyBase + 12;
  }
  const Prop::ValueVariant* unitName = setting->findAttribute("Unit");
  if (unitName == nullptr) return logged(ERR_INTERNAL_ERROR, "sync-out Frequency without Unit of", target.connector);
  const uint32_t unit = unitFromName(unitName->toString());
  if (!request.hasUnit() || !request.hasSameUnitKind(unit)) return kFrequencyBase + 12;
  const RationalScalar wanted(request.convertTo(unit));
  if (Prop::indexOf(setting->values, Prop::ValueVariant(wanted)) == -1) {
    switch (checkProgMinMax(wanted, *setting)) {
      case 0:
        break;
      case 10:
        return kFrequencyBase + 10;
      case 11:
        return kFrequencyBase + 11;
      default:
        return logged(ERR_INTERNAL_ERROR, "sync-out Frequency without limits of", target.connector);
    }
  }
  if (!backend) return logged(ERR_INTERNAL_ERROR, "sync-out Frequency without sync-output back end:", target.connector);
  const std::string name = canonicalSyncConnectorName(target.connector);
  Record& record = *target.record;
  const std::optional<RationalScalar> previous = record.Frequency;
  const RationalScalar adjusted = backend->adjustFrequency(setting, wanted);
  record.Frequency = adjusted;
  const int setUp = backend->setupFrequency(record, static_cast<int>(syncInMode), name, adjusted, setting);
  if (setUp > 0) {
    // The output runs as before: so does the record.
    record.Frequency = previous;
    logged(setUp, "sync-out Frequency \"" + value + "\" of", name);
    return ERR_INTERNAL_ERROR;
  }
  logged(setUp, "sync-out Frequency \"" + value + "\" of", name);
  return adjusted == wanted ? ERR_NONE : -(kFrequencyBase + 11);
}

int setSyncOutContinuousOutput(const SyncOutTarget& target, const std::string& value,
                               const std::shared_ptr<sync_out::IfSyncOutBackend>& backend) {
  if (target.record == nullptr) return ERR_TARGET_UNKNOWN;
  const uint32_t syncInMode = getBoardTimingState(target.board).Mode;
  const Prop::Property* setting = currentModeSetting(target, syncInMode, "ContinuousOutput");
  if (setting == nullptr) return -(kContinuousOutputBase + 10);
  const uint32_t code = getSyncOutValueCode(value.c_str(), 0x20000);
  if (Prop::indexOf(setting->values, Prop::ValueVariant(code)) == -1) return kContinuousOutputBase + 12;
  if (!backend)
    return logged(ERR_INTERNAL_ERROR, "sync-out ContinuousOutput without sync-output back end:", target.connector);
  Record& record = *target.record;
  const uint32_t previous = record.ContinuousOutput;
  record.ContinuousOutput = code;
  const std::string name = canonicalSyncConnectorName(target.connector);
  const int result = backend->setupContinuousOut(record, static_cast<int>(syncInMode), name);
  if (result > 0) record.ContinuousOutput = previous;
  return logged(result, "sync-out ContinuousOutput \"" + value + "\" of", name);
}

int SetTimingSyncOutMode_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  return setSyncOutMode(resolved, sync_out_setters::textOf(value),
                        resolved.record != nullptr ? backendOf(resolved.board) : nullptr);
}

int SetTimingSyncOutFrequency_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                  const char* value) {
  // The row takes every item that begins with "Frequency"; the rational
  // form is the getter's only.
  if (!equalsIgnoreCase(sync_out_setters::textOf(item), "Frequency")) return ERR_COMMAND_INVALID;
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  return setSyncOutFrequency(resolved, sync_out_setters::textOf(value),
                             resolved.record != nullptr ? backendOf(resolved.board) : nullptr);
}

int SetContinuousOutput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  return setSyncOutContinuousOutput(resolved, sync_out_setters::textOf(value),
                                    resolved.record != nullptr ? backendOf(resolved.board) : nullptr);
}

namespace sync_out_setters {

Scope ConnectorSettings::scope() const {
  return Scope{*modeSettings, *record, &syncOutSettingCode, &assignReferencedSyncOutSetting, getSyncOutValueNames()};
}

ConnectorSettings connectorSettings(const TargetInfo& target, const TargetInfo& subTarget) {
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  ConnectorSettings c;
  c.record = resolved.record;
  if (c.record == nullptr) return c;
  const Prop::Property* connector =
      connectorProperty(resolved.board, getBoardTimingState(resolved.board).Mode, resolved.connector);
  const Prop::Property* mode =
      connector != nullptr ? connector->subProperties.find(getSyncOutValueName(c.record->Mode, 0x10000)) : nullptr;
  if (mode != nullptr) c.modeSettings = &mode->subProperties;
  return c;
}

}  // namespace sync_out_setters
