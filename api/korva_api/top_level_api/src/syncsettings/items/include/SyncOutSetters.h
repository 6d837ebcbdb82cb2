// The setters of the sync-output items: a connector's mode with its
// defaults, its frequency and continuous output through the board's
// sync-output back end, and the PTP settings, each checked against the
// setting of the connector's current mode in the board property model.
//
// The model's keys are the document's names, so a connector is looked up
// there under its own spelling ("BNC", "AUX", "RJ45") whatever case the
// target gives it in.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardSyncRecords.h"
#include "Property.h"
#include "SyncOutDefaults.h"
#include "SyncOutItems.h"
#include "SyncSettingValidators.h"
#include "SyncSettings.h"

namespace sync_out {
class IfSyncOutBackend;
}

// The mode by name (any case): the record reset to the new mode's defaults,
// the DefaultSettings of the board's sync-in mode and of the connector's
// new mode run again, then the back end's implicit settings; the merged
// result. A mode the connector does not offer below the board's sync-in
// mode answers 311212, a board without back end 100010; both change
// nothing.
int setSyncOutMode(const SyncOutTarget& target, const std::string& mode,
                   const std::shared_ptr<sync_out::IfSyncOutBackend>& backend);
// A frequency with unit, checked against the mode's "Frequency" setting and
// stored as the back end can make it (−311311 when that is another
// frequency). A back end that cannot set it up leaves the previous
// frequency (100010).
int setSyncOutFrequency(const SyncOutTarget& target, const std::string& value,
                        const std::shared_ptr<sync_out::IfSyncOutBackend>& backend);
// A code the mode's "ContinuousOutput" offers, set up by the back end; a
// failure leaves the previous code.
int setSyncOutContinuousOutput(const SyncOutTarget& target, const std::string& value,
                               const std::shared_ptr<sync_out::IfSyncOutBackend>& backend);

// The setters of the rows "mode", "Frequency" and "ContinuousOutput", with
// the board's own back end.
int SetTimingSyncOutMode_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             const char* value);
int SetTimingSyncOutFrequency_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                  const char* value);
int SetContinuousOutput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value);

namespace sync_out_setters {

using Record = BOARD_ACQUISITION_SYNC_OUT_PROP;
using Reader = uint32_t (*)(Record&, const std::string&);
using Assigner = void (*)(const Prop::Property&, Record&, const std::string&);
using Scope = SyncSettingScope<Record, Reader, Assigner>;

// The connector of a target with the settings of its current mode.
struct ConnectorSettings {
  Record* record = nullptr;                         // null: no connector of that name
  const Prop::PropertyMap* modeSettings = nullptr;  // null: the model lacks the connector or its mode
  Scope scope() const;
};
ConnectorSettings connectorSettings(const TargetInfo& target, const TargetInfo& subTarget);

inline std::string textOf(const char* value) { return value != nullptr ? value : ""; }

// 0 when the setting can be checked, else the answer: 100008 for an unknown
// connector, B + 12 when the model lacks the connector or its mode.
inline int unresolved(const ConnectorSettings& c, int base) {
  if (c.record == nullptr) return ERR_TARGET_UNKNOWN;
  return c.modeSettings == nullptr ? base * 100 + 12 : 0;
}

template <std::uint32_t Record::*Field, std::uint32_t KindCode, int Base>
int setCode(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const ConnectorSettings c = connectorSettings(target, subTarget);
  if (const int refused = unresolved(c, Base)) return refused;
  const uint32_t code = getSyncOutValueCode(textOf(value).c_str(), KindCode);
  return validateCodeSetting(c.scope(), syncOutSettingName(Field), code, c.record->*Field, KindCode,
                             SettingErrorCodes::coded(Base * 100));
}

template <float Record::*Field, int Base>
int setFloat(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const ConnectorSettings c = connectorSettings(target, subTarget);
  if (const int refused = unresolved(c, Base)) return refused;
  float number = 0.0f;
  if (!parseFloatText(textOf(value), number, 0.0f)) number = std::numeric_limits<float>::quiet_NaN();
  return validateFloatSetting(c.scope(), syncOutSettingName(Field), number, c.record->*Field,
                              SettingErrorCodes::numeric(Base * 100));
}

// The quantised settings answer "not used" before anything else while the
// mode's defaults have not engaged them.
template <std::optional<ScalarSteps> Record::*Field, int Base>
int setExact(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const ConnectorSettings c = connectorSettings(target, subTarget);
  if (c.record != nullptr && !(c.record->*Field)) return -(Base * 100 + 10);
  if (const int refused = unresolved(c, Base)) return refused;
  return setExactStepsSetting(c.scope(), syncOutSettingName(Field), textOf(value), c.record->*Field, Base * 100);
}

template <int Base>
int setWhole(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const ConnectorSettings c = connectorSettings(target, subTarget);
  if (c.record != nullptr && !c.record->AnnounceReceiptTimeout) return -(Base * 100 + 10);
  if (const int refused = unresolved(c, Base)) return refused;
  return setWholeStepsSetting(c.scope(), "AnnounceReceiptTimeout", textOf(value), c.record->AnnounceReceiptTimeout,
                              Base * 100);
}

}  // namespace sync_out_setters
