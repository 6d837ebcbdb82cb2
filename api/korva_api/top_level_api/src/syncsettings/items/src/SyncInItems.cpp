// The sync-input rows of the string router and their getters: each reads
// one field of the board's sync-in record and writes its text.
#include "SyncInItems.h"

#include <atomic>
#include <string>

#include "ApiErrorCodes.h"
#include "SyncItemText.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace sync_in_rows {

using Record = BOARD_ACQUISITION_SYNC_IN_PROP;
using R = Record;

template <std::uint32_t Record::*Field, std::uint32_t KindCode>
int getCode(int board, int, std::string& text) {
  text = getSyncInValueName(getBoardTimingState(board).*Field, KindCode);
  return ERR_NONE;
}

template <float Record::*Field>
int getFloat(int board, int, std::string& text) {
  formatSyncInNumber(text, getBoardTimingState(board).*Field, 0xFFFF0000u);
  return ERR_NONE;
}

template <class Steps, std::optional<Steps> Record::*Field>
int getSteps(int board, int, std::string& text) {
  text = sync_item_text::stepsText(getBoardTimingState(board).*Field);
  return ERR_NONE;
}

// The items in table order; the setter of row n logs kItems[n] once.
constexpr const char* kItems[] = {"mode",
                                  "correctionlimit",
                                  "protocol",
                                  "delaymechanism",
                                  "ipmode",
                                  "irigformat",
                                  "invertedinput",
                                  "cablelengthcompensation",
                                  "propcoeff",
                                  "intcoeff",
                                  "controlvalue",
                                  "majorsdoid",
                                  "minorsdoid",
                                  "domainnumber",
                                  "priority1",
                                  "priority2",
                                  "fixedoffset",
                                  "timescale",
                                  "utcoffsetvalid",
                                  "utcoffset",
                                  "announceinterval",
                                  "syncinterval",
                                  "delayrequestinterval",
                                  "announcereceipttimeout",
                                  "twostepenable",
                                  "profile",
                                  "followupinfo",
                                  "ptpdestinationmac"};

template <int Row>
int notBuiltSetter(int, int, const char*) {
  static std::atomic_flag logged = ATOMIC_FLAG_INIT;
  return sync_item_text::notBuiltYet(logged, "sync-in", kItems[Row]);
}

constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};

template <int Row>
constexpr PropertyTableEntry row(GetterForm1 getter) {
  return {callSpec<SetterForm1>(&notBuiltSetter<Row>, kBoards), callSpec(getter, kBoards), kItems[Row]};
}

constexpr PropertyTableEntry kSyncInRows[] = {
    row<0>(&getCode<&R::Mode, 0x10000>),
    row<1>(&getSteps<ScalarSteps, &R::CorrectionLimit>),
    row<2>(&getCode<&R::Protocol, 0x20000>),
    row<3>(&getCode<&R::DelayMechanism, 0x30000>),
    row<4>(&getCode<&R::IPMode, 0x40000>),
    row<5>(&getCode<&R::IRIGFormat, 0x50000>),
    row<6>(&getCode<&R::InvertedInput, 0x60000>),
    row<7>(&getSteps<ScalarSteps, &R::CableLengthCompensation>),
    row<8>(&getFloat<&R::PropCoeff>),
    row<9>(&getFloat<&R::IntCoeff>),
    row<10>(&getFloat<&R::ControlValue>),
    row<11>(&getFloat<&R::majorSdoId>),
    row<12>(&getFloat<&R::minorSdoId>),
    row<13>(&getFloat<&R::DomainNumber>),
    row<14>(&getFloat<&R::Priority1>),
    row<15>(&getFloat<&R::Priority2>),
    row<16>(&getSteps<ScalarSteps, &R::FixedOffset>),
    row<17>(&getCode<&R::TimeScale, 0x70000>),
    row<18>(&getCode<&R::UTCOffsetValid, 0x80000>),
    row<19>(&getSteps<ScalarSteps, &R::UTCOffset>),
    row<20>(&getCode<&R::AnnounceInterval, 0x90000>),
    row<21>(&getCode<&R::SyncInterval, 0xA0000>),
    row<22>(&getCode<&R::DelayRequestInterval, 0xB0000>),
    row<23>(&getSteps<FloatSteps, &R::AnnounceReceiptTimeout>),
    row<24>(&getCode<&R::TwoStepEnable, 0xC0000>),
    row<25>(&getCode<&R::Profile, 0xD0000>),
    row<26>(&getCode<&R::FollowUpInfo, 0xE0000>),
    row<27>(&getCode<&R::PTPDestinationMac, 0xF0000>),
};
static_assert(std::size(kSyncInRows) == std::size(kItems));

}  // namespace sync_in_rows

void registerSyncInProperties(PropertyTableBuilder& tables) {
  tables.add(TargetKind::SyncIn, sync_in_rows::kSyncInRows);
}
