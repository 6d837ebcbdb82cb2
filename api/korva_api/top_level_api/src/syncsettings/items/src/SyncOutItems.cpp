// The sync-output rows of the string router and their getters. A getter
// reads one field of the connector's record and writes its text: coded
// values by name, floats with "{:.7G}", quantised values as their value,
// the frequency as a decimal or rational scalar text.
#include "SyncOutItems.h"

#include <atomic>
#include <string_view>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "SyncItemText.h"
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

// The setter of each row until the sync-output setters are built: 100011,
// its item logged once.
template <int Row>
int notBuiltSetter(const TargetInfo&, const TargetInfo&, const char* item, const char*) {
  static std::atomic_flag logged = ATOMIC_FLAG_INIT;
  return sync_item_text::notBuiltYet(logged, "sync-out", item);
}

constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};

template <int Row>
constexpr PropertyTableEntry row(GetterForm4 getter, const char* item, uint8_t match = kMatchExact) {
  return {callSpec<SetterForm4>(&notBuiltSetter<Row>, kBoards), callSpec(getter, kBoards), item, match};
}

using R = Record;
// Rows in lookup order; "Frequency" matches every item that begins with it.
constexpr PropertyTableEntry kSyncOutRows[] = {
    row<1>(&getCode<&R::Mode, 1>, "mode"),
    row<2>(&GetTimingSyncOutFrequency_Str, "Frequency", kMatchPrefix),
    row<3>(&getCode<&R::ContinuousOutput, 2>, "ContinuousOutput"),
    row<4>(&getCode<&R::Protocol, 3>, "Protocol"),
    row<5>(&getCode<&R::DelayMechanism, 4>, "DelayMechanism"),
    row<6>(&getCode<&R::Profile, 13>, "profile"),
    row<7>(&getCode<&R::IPMode, 14>, "ipmode"),
    row<8>(&getFloat<&R::majorSdoId>, "majorsdoid"),
    row<9>(&getFloat<&R::minorSdoId>, "minorsdoid"),
    row<10>(&getFloat<&R::DomainNumber>, "domainnumber"),
    row<11>(&getFloat<&R::Priority1>, "priority1"),
    row<12>(&getFloat<&R::Priority2>, "priority2"),
    row<13>(&getSteps<ScalarSteps, &R::FixedOffset>, "fixedoffset"),
    row<14>(&getCode<&R::TimeScale, 7>, "timescale"),
    row<15>(&getCode<&R::UTCOffsetValid, 8>, "utcoffsetvalid"),
    row<16>(&getSteps<ScalarSteps, &R::UTCOffset>, "utcoffset"),
    row<17>(&getCode<&R::AnnounceInterval, 9>, "announceinterval"),
    row<18>(&getCode<&R::SyncInterval, 10>, "syncinterval"),
    row<19>(&getCode<&R::DelayRequestInterval, 11>, "delayrequestinterval"),
    row<20>(&getSteps<FloatSteps, &R::AnnounceReceiptTimeout>, "announcereceipttimeout"),
    row<21>(&getCode<&R::TwoStepEnable, 12>, "twostepenable"),
    row<22>(&getCode<&R::FollowUpInfo, 15>, "followupinfo"),
    row<23>(&getCode<&R::PTPDestinationMac, 16>, "ptpdestinationmac"),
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
