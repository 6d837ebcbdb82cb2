// The board-counter items: the counter's items on the board counter's
// record, codes and keyword table, and its "supportteds".
#include "ChannelPropBdCnt.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BdCntKeywordTable.h"
#include "ChannelPropSupport.h"
#include "CntThresHold.h"
#include "CounterItemEngine.h"
#include "PropertyTable.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

using Record = BOARD_CNT_CHANNEL_PROP;

// The board counter's TEDS support is read; a set is taken and ignored.
constexpr CntCodeItem kBdCntSupportTeds{
    "SupportTEDS", nullptr, 0x15u << 16, &Record::SupportTEDS, false, false, false, true, false, 0, 0};

// The text never reaches the record: an unknown word answers ERR_NONE just like "True", and a
// later read still shows the stored SupportTEDS.
int setSupportTedsText(int board, int channel, const char* text) {
  // Created ahead of the address check, so that a refused call is traced too.
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropBdCntSupportTEDS_Str",
                                       board, channel, text);
  // A bad board or channel is the one failure this setter reports.
  if (const int check = checkCounterAddress(boardCounterKind(), board, channel); check != ERR_NONE) return check;
  (void)lookupBdCntKeywordCode(text, kBdCntSupportTeds.kindCode);
  // The code looked up above is dropped on purpose; the cast to void marks that.
  return ERR_NONE;
}

// The four wrappers below bind the board counter's kind, because a table row needs a plain
// function of board, channel and text while the shared engine also wants the kind.
int setThresholdText(int b, int c, const char* text) { return setCounterThresholdText(boardCounterKind(), b, c, text); }
int setReTriggerText(int b, int c, const char* text) { return setCounterReTriggerText(boardCounterKind(), b, c, text); }
// The getters return an error code and hand the text back through the reference.
int getThresholdText(int b, int c, std::string& text) {
  return getCounterThresholdText(boardCounterKind(), b, c, text);
}
int getReTriggerText(int b, int c, std::string& text) {
  return getCounterReTriggerText(boardCounterKind(), b, c, text);
}

}  // namespace

// Turns a channel selector into the channel numbers of one board. The list is emptied first, so a
// refused board leaves no channels from an earlier call in it.
int expandBdCntChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  // The count may name more board counters than the one record: the
  // handlers refuse those.
  list.clear();
  // Must stay ahead of the array access below; valid boards are 0 to kBoardPropCount - 1.
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = g_boardProps[board];
  // The board's channel group is copied into a vector, the form in which it is handed to the
  // shared expansion.
  const std::vector<int32_t> group(record.ChannelGroups.BoardCNT.begin(), record.ChannelGroups.BoardCNT.end());
  // The count comes from what the board declares, not from the number of records held. The last
  // argument is this kind's own channel error, which keeps a bad board counter distinct from a bad
  // channel of another kind.
  return expandChannelListFrom(list, board, selector, static_cast<int32_t>(record.FeatureInfo.Declared.BoardCNT), group,
                               ERR_BOARDCNT_CHANNEL_NOT_VALID);
}

// The reverse of lookupBdCntKeywordCode. The value alone is ambiguous, so the kind has to come
// with it: 1 is "Events" in kind 0x10000 but "True" in kind 0x30000.
const char* bdCntCodeToName(uint32_t value, uint32_t kindCode) {
  return lookupChannelKeywordName(getBdCntKeywordTable(), value, kindCode);
}

// This and the next three setters take the record by value and only add the board counter's kind;
// checks and storing are left to the shared engine, whose result is returned unchanged.
int SetChannelPropBdCntMode(int nBoardNo, int nChannelNo, Record BdCntChnProp) {
  return setCounterMode(boardCounterKind(), nBoardNo, nChannelNo, BdCntChnProp);
}

// The whole record is passed on rather than a bare mode number, in the same form as the other
// record setters.
int SetChannelPropBdCntDefault(int nBoardNo, int nChannelNo, Record BdCntChnProp) {
  return setCounterDefaults(boardCounterKind(), nBoardNo, nChannelNo, BdCntChnProp);
}

// Works on the numeric record; the "threshold" row goes through setThresholdText instead.
int SetChannelPropBdCntThreshold(int nBoardNo, int nChannelNo, Record BdCntChnProp) {
  return setCounterThreshold(boardCounterKind(), nBoardNo, nChannelNo, BdCntChnProp);
}

// Likewise the numeric counterpart of the "retrigger" row's text setter.
int SetChannelPropBdCntReTrigger(int nBoardNo, int nChannelNo, Record BdCntChnProp) {
  return setCounterReTrigger(boardCounterKind(), nBoardNo, nChannelNo, BdCntChnProp);
}

// Ties each item name to its setter and getter. The rows hold function pointers, so nothing is
// read from or written to a board here.
void registerBdCntProperties(PropertyTableBuilder& tables) {
  // Board and channel selectors are both expanded to lists, the channels by expandBdCntChannelList
  // above, so that a handler deals with one board and one channel per call.
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandBdCntChannelList};
  // The scan descriptor rows receive both selectors as given, without expansion, because one
  // descriptor can cover a whole selection.
  static constexpr Fanout kSelectors{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  using S = SetterForm1;
  using G = GetterForm1;
  // K is the kind function itself, not its result. As a constant it can be a template argument,
  // which gives every item its own plain function without any state.
  constexpr auto K = boardCounterKind;
  // Each row is setter, getter, name. Some names are aliases and must keep identical handlers:
  // "countermode" and "mode", "modesub" and "mode_sub", "inputsub" and "source_sub". Code items
  // use the counterCode handlers, numeric ones the counterFloat handlers; mixing them up would
  // read the wrong sort of field. "supportteds" pairs the ignoring setter with the ordinary
  // getter, and the scan descriptors have kNoCall as setter, which makes them read-only.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<S>(counterCodeSetter<K, kCntUsed>, kChannels), callSpec<G>(counterCodeGetter<K, kCntUsed>, kChannels),
       "used"},
      {callSpec<S>(counterModeSetter<K>, kChannels), callSpec<G>(counterModeGetter<K>, kChannels), "countermode"},
      {callSpec<S>(counterModeSetter<K>, kChannels), callSpec<G>(counterModeGetter<K>, kChannels), "mode"},
      {callSpec<S>(setThresholdText, kChannels), callSpec<G>(getThresholdText, kChannels), "threshold"},
      {callSpec<S>(setReTriggerText, kChannels), callSpec<G>(getReTriggerText, kChannels), "retrigger"},
      {callSpec<S>(counterCodeSetter<K, kCntSourceA>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntSourceA>, kChannels), "source_a"},
      {callSpec<S>(counterCodeSetter<K, kCntInvertedA>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntInvertedA>, kChannels), "inverted_a"},
      {callSpec<S>(counterFloatSetter<K, kCntFilterA>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntFilterA>, kChannels), "filter_a"},
      {callSpec<S>(counterFloatSetter<K, kCntRetriggerA>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntRetriggerA>, kChannels), "retrigger_a"},
      {callSpec<S>(counterFloatSetter<K, kCntThresholdA>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntThresholdA>, kChannels), "threshold_a"},
      {callSpec<S>(counterFloatSetter<K, kCntHPFilterA>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntHPFilterA>, kChannels), "hpfilterval_a"},
      {callSpec<S>(counterFloatSetter<K, kCntRetriggerB>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntRetriggerB>, kChannels), "retrigger_b"},
      {callSpec<S>(counterFloatSetter<K, kCntThresholdB>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntThresholdB>, kChannels), "threshold_b"},
      {callSpec<S>(counterFloatSetter<K, kCntHPFilterB>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntHPFilterB>, kChannels), "hpfilterval_b"},
      {callSpec<S>(counterFloatSetter<K, kCntRetriggerZ>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntRetriggerZ>, kChannels), "retrigger_z"},
      {callSpec<S>(counterFloatSetter<K, kCntThresholdZ>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntThresholdZ>, kChannels), "threshold_z"},
      {callSpec<S>(counterFloatSetter<K, kCntHPFilterZ>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntHPFilterZ>, kChannels), "hpfilterval_z"},
      {callSpec<S>(counterCodeSetter<K, kCntEncoderMode>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntEncoderMode>, kChannels), "encodermode"},
      {callSpec<S>(counterCodeSetter<K, kCntEncoderReset>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntEncoderReset>, kChannels), "encoderreset"},
      {callSpec<S>(setSupportTedsText, kChannels), callSpec<G>(counterCodeGetter<K, kBdCntSupportTeds>, kChannels),
       "supportteds"},
      {callSpec<S>(counterCodeSetter<K, kCntSourceZ>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntSourceZ>, kChannels), "source_z"},
      {callSpec<S>(counterCodeSetter<K, kCntInvertedZ>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntInvertedZ>, kChannels), "inverted_z"},
      {callSpec<S>(counterFloatSetter<K, kCntFilterZ>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntFilterZ>, kChannels), "filter_z"},
      {callSpec<S>(counterCodeSetter<K, kCntCountDown>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntCountDown>, kChannels), "countdown"},
      {callSpec<S>(counterCodeSetter<K, kCntReset>, kChannels), callSpec<G>(counterCodeGetter<K, kCntReset>, kChannels),
       "reset"},
      {callSpec<S>(counterCodeSetter<K, kCntSourceB>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntSourceB>, kChannels), "source_b"},
      {callSpec<S>(counterCodeSetter<K, kCntInvertedB>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntInvertedB>, kChannels), "inverted_b"},
      {callSpec<S>(counterFloatSetter<K, kCntFilterB>, kChannels),
       callSpec<G>(counterFloatGetter<K, kCntFilterB>, kChannels), "filter_b"},
      {callSpec<S>(counterCodeSetter<K, kCntRepeatLastVal>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntRepeatLastVal>, kChannels), "repeatlastvalue"},
      {callSpec<S>(counterCodeSetter<K, kCntUsedSub>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntUsedSub>, kChannels), "usedsub"},
      {callSpec<S>(counterCodeSetter<K, kCntModeSub>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntModeSub>, kChannels), "modesub"},
      {callSpec<S>(counterCodeSetter<K, kCntModeSub>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntModeSub>, kChannels), "mode_sub"},
      {callSpec<S>(counterCodeSetter<K, kCntInputSub>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntInputSub>, kChannels), "inputsub"},
      {callSpec<S>(counterCodeSetter<K, kCntInputSub>, kChannels),
       callSpec<G>(counterCodeGetter<K, kCntInputSub>, kChannels), "source_sub"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<K, 1>, kSelectors), "scandescriptor"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<K, 2>, kSelectors), "scandescriptor_v2"},
      {kNoCall, callSpec<GetterForm4>(counterScanDescriptorGetter<K, 3>, kSelectors), "scandescriptor_v3"},
  };
  // Files the rows under the board counter's target kind, so the same item names can exist for
  // other kinds.
  tables.add(TargetKind::BoardCNT, kRows);
}
