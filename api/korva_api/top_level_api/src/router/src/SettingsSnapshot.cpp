#include "SettingsSnapshot.h"

#include <algorithm>
#include <iterator>

#include "TargetInfo.h"
#include "uni/thread_cache.h"

namespace {

// Copies every setting member from one side to the other; the snapshot
// and the board record name them alike.
template <class From, class To>
void copySettings(const From& from, To& to) {
  to.AcqProp = from.AcqProp;
  to.SyncInProp = from.SyncInProp;
  std::copy(std::begin(from.SyncOutProp), std::end(from.SyncOutProp), std::begin(to.SyncOutProp));
  std::copy(std::begin(from.SampleRateInfo), std::end(from.SampleRateInfo), std::begin(to.SampleRateInfo));
  to.SigRouting = from.SigRouting;
  to.ClockChain = from.ClockChain;
  std::copy(std::begin(from.AiChnProp), std::end(from.AiChnProp), std::begin(to.AiChnProp));
  std::copy(std::begin(from.DiTypeProp), std::end(from.DiTypeProp), std::begin(to.DiTypeProp));
  std::copy(std::begin(from.DiChnProp), std::end(from.DiChnProp), std::begin(to.DiChnProp));
  std::copy(std::begin(from.CntChnProp), std::end(from.CntChnProp), std::begin(to.CntChnProp));
  to.BdCntChnProp = from.BdCntChnProp;
  std::copy(std::begin(from.CanChnProp), std::end(from.CanChnProp), std::begin(to.CanChnProp));
  std::copy(std::begin(from.CanFDChnProp), std::end(from.CanFDChnProp), std::begin(to.CanFDChnProp));
  to.ARefChnProp = from.ARefChnProp;
  std::copy(std::begin(from.UartChnProp), std::end(from.UartChnProp), std::begin(to.UartChnProp));
  to.UpdateState = from.UpdateState;
  to.CntChannelMap = from.CntChannelMap;
  to.AoConstantValues = from.AoConstantValues;
  to.AoPatternMemory = from.AoPatternMemory;
  to.IntRefValIndex = from.IntRefValIndex;
  to.RefMode = from.RefMode;
}

}  // namespace

bool SettingsSnapshot::coversKind(int32_t kind) {
  switch (kind) {
    case TargetKind::AI:
    case TargetKind::CNT:
    case TargetKind::CounterSignalSources:
    case TargetKind::SourceChannelConst:
    case TargetKind::FGenProperties:
    case TargetKind::Discret:
    case TargetKind::BoardCNT:
    case TargetKind::CAN:
    case TargetKind::CANFD:
    case TargetKind::UART:
    case TargetKind::ARef:
      return true;
    default:
      break;
  }
  return kind >= TargetKind::AcqProp && kind <= TargetKind::Clk1Out;
}

SettingsSnapshot::SettingsSnapshot(int32_t kind, int32_t board) {
  if (!coversKind(kind) || board < 0 || board >= kBoardPropCount) return;
  board_ = board;
  // Every member is written by the copy: a kept record needs no clearing.
  Spares* spares = uni::threadCache<Spares>();
  if (spares && !spares->records.empty()) {
    settings_ = std::move(spares->records.back());
    spares->records.pop_back();
  } else {
    settings_ = std::make_unique<Settings>();
  }
  copySettings(g_boardProps[board], *settings_);
}

SettingsSnapshot::~SettingsSnapshot() {
  if (!settings_) return;
  // Within the reserved room the push cannot throw; beyond it the records
  // are freed.
  Spares* spares = uni::threadCache<Spares>();
  if (spares && spares->records.size() < kKeptSpares) spares->records.push_back(std::move(settings_));
}

void SettingsSnapshot::restore() const {
  if (settings_) copySettings(*settings_, g_boardProps[board_]);
}
