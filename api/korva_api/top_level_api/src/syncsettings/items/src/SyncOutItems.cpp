// The sync-output rows of the string router with their getters and setters.
// A getter reads one field of the connector's record and writes its text:
// coded values by name, floats with "{:.7G}", quantised values as their
// value, the frequency as a decimal or rational scalar text.
#include "SyncOutItems.h"

#include <string_view>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "SyncItemText.h"
#include "SyncOutSetters.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace sync_out_rows {

using Record = BOARD_ACQUISITION_SYNC_OUT_PROP;
using sync_item_text::kNotUsed;
using sync_item_text::scalarText;
using sync_item_text::stepsText;

std::string lastPart(const std::string& text) {
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The common frame of the getters: the connector's record or 100008.
template <class Text>
int readRecord(const TargetInfo& target, const TargetInfo& subTarget, std::string& value, Text&& text) {
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  if (resolved.record == nullptr) return ERR_TARGET_UNKNOWN;
  value = text(*resolved.record);
  return ERR_NONE;
}

template <std::uint32_t Record::*Field, std::uint32_t Kind>
int getCode(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& value) {
  return readRecord(target, subTarget, value,
                    [](const Record& r) { return std::string(getSyncOutValueName(r.*Field, Kind << 16)); });
}

template <float Record::*Field>
int getFloat(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& value) {
  return readRecord(target, subTarget, value,
                    [](const Record& r) { return formatSyncOutNumber(r.*Field, 0xFFFF0000u); });
}

// The quantised settings: FixedOffset, UTCOffset, AnnounceReceiptTimeout.
template <class Steps, std::optional<Steps> Record::*Field>
int getSteps(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& value) {
  return readRecord(target, subTarget, value, [](const Record& r) { return stepsText(r.*Field); });
}

// The item picks the form first; an unknown connector or a frequency not
// set reads as not used.
int GetTimingSyncOutFrequency_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                  std::string& value) {
  const std::string_view name = item != nullptr ? item : "";
  bool asFraction = false;
  if (equalsIgnoreCase(name, "Frequency[asRational()]"))
    asFraction = true;
  else if (!equalsIgnoreCase(name, "Frequency"))
    return ERR_COMMAND_INVALID;
  const SyncOutTarget resolved = resolveSyncOutTarget(target, subTarget);
  if (resolved.record == nullptr || !resolved.record->Frequency) {
    value = kNotUsed;
    return ERR_NONE;
  }
  value = scalarText(*resolved.record->Frequency, asFraction);
  return ERR_NONE;
}

constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};

constexpr PropertyTableEntry row(SetterForm4 setter, GetterForm4 getter, const char* item,
                                 uint8_t match = kMatchExact) {
  return {callSpec<SetterForm4>(setter, kBoards), callSpec(getter, kBoards), item, match};
}

// A coded setting of kind K (its value names kind K << 16) with error base
// B x 100, and its getter.
template <std::uint32_t Record::*Field, std::uint32_t K, int B>
constexpr PropertyTableEntry codeRow(const char* item) {
  return row(&sync_out_setters::setCode<Field, (K << 16), B>, &getCode<Field, K>, item);
}
template <float Record::*Field, int B>
constexpr PropertyTableEntry floatRow(const char* item) {
  return row(&sync_out_setters::setFloat<Field, B>, &getFloat<Field>, item);
}
template <std::optional<ScalarSteps> Record::*Field, int B>
constexpr PropertyTableEntry exactRow(const char* item) {
  return row(&sync_out_setters::setExact<Field, B>, &getSteps<ScalarSteps, Field>, item);
}

using R = Record;
// Rows in lookup order; "Frequency" matches every item that begins with it.
// The error bases follow the settings' numbers 3112..3134, not the rows.
constexpr PropertyTableEntry kSyncOutRows[] = {
    row(&SetTimingSyncOutMode_Str, &getCode<&R::Mode, 1>, "mode"),
    row(&SetTimingSyncOutFrequency_Str, &GetTimingSyncOutFrequency_Str, "Frequency", kMatchPrefix),
    row(&SetContinuousOutput_Str, &getCode<&R::ContinuousOutput, 2>, "ContinuousOutput"),
    codeRow<&R::Protocol, 3, 3115>("Protocol"),
    codeRow<&R::DelayMechanism, 4, 3116>("DelayMechanism"),
    codeRow<&R::Profile, 13, 3117>("profile"),
    codeRow<&R::IPMode, 14, 3118>("ipmode"),
    floatRow<&R::majorSdoId, 3119>("majorsdoid"),
    floatRow<&R::minorSdoId, 3120>("minorsdoid"),
    floatRow<&R::DomainNumber, 3121>("domainnumber"),
    floatRow<&R::Priority1, 3122>("priority1"),
    floatRow<&R::Priority2, 3123>("priority2"),
    exactRow<&R::FixedOffset, 3124>("fixedoffset"),
    codeRow<&R::TimeScale, 7, 3126>("timescale"),
    codeRow<&R::UTCOffsetValid, 8, 3127>("utcoffsetvalid"),
    exactRow<&R::UTCOffset, 3128>("utcoffset"),
    codeRow<&R::AnnounceInterval, 9, 3129>("announceinterval"),
    codeRow<&R::SyncInterval, 10, 3130>("syncinterval"),
    codeRow<&R::DelayRequestInterval, 11, 3131>("delayrequestinterval"),
    row(&sync_out_setters::setWhole<3125>, &getSteps<FloatSteps, &R::AnnounceReceiptTimeout>, "announcereceipttimeout"),
    codeRow<&R::TwoStepEnable, 12, 3132>("twostepenable"),
    codeRow<&R::FollowUpInfo, 15, 3133>("followupinfo"),
    codeRow<&R::PTPDestinationMac, 16, 3134>("ptpdestinationmac"),
};

}  // namespace sync_out_rows

SyncOutTarget resolveSyncOutTarget(const TargetInfo& target, const TargetInfo& subTarget) {
  SyncOutTarget resolved;
  resolved.connector = sync_out_rows::lastPart(subTarget.text);
  resolved.board = target.nNo;
  resolved.record = findSyncConnectorProp(resolved.board, resolved.connector);
  return resolved;
}

void registerSyncOutProperties(PropertyTableBuilder& tables) {
  tables.add(TargetKind::SyncOut, sync_out_rows::kSyncOutRows);
}
