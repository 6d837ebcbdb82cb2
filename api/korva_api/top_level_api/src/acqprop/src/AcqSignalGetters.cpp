// The getters of the routed signals, the internal signals ("IntSig0/1")
// and the frequency outputs ("FreqOut0/1"). The keyword of the sub-target
// picks the record, its index the line; the field reads as the word of
// its kind or as an unsigned decimal number. A refused target leaves the
// answer untouched.
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "TargetInfo.h"
#include "signatures/PropertyHandlerSignatures.h"

using namespace acqprop;

namespace {

using korva_trace::SigRouteGetterTrace;

// Sends every getter down one path: the getter describes its item in a constant RoutedItem,
// answerRouted adds the trace, answerRead checks the board and turns the value into text, and
// readField picks the record. The field access itself sits in the small lambdas of each table, so
// a further item needs a new table and no new control flow. The board record is read and not
// changed. The output string is assigned in the last step, once the target has been accepted.
constexpr uint32_t kDecimal = 0;

// Which records serve an item and which field of each it reads; a null
// reader means the item is not served on that record.
struct RoutedItem {
  const char* function;  // null: the getter is not traced
  // Zero selects the decimal form, so the kind of a word item has to be nonzero to be looked up as
  // a word.
  uint32_t kind;         // kDecimal: the field as an unsigned number
  // Also decides whether routed lines are served at all: with null, a keyword such as "TRIG" is
  // refused as an unknown target without a line lookup.
  uint32_t (*route)(const BOARD_SIG_ROUTE_PROP&);
  // Narrows the routed lines to those whose entry has glitchFilter set. "IntSig" is decided in an
  // earlier branch and is not affected.
  bool glitchFilterLinesOnly;
  uint32_t (*intSig)(const BOARD_INT_SIG_PROP&);
  uint32_t (*freqOut)(const BOARD_FREQ_OUT_PROP&);
  // The answer for a frequency output index other than 0 or 1. It is kept per item because some
  // items answer with the internal signal code and others with the routed signal code.
  int freqOutRangeError;
  bool everyKeywordNamesFreqOut = false;  // the index names the frequency output
};

// The field the keyword and index name, or the code refusing them.
int readField(const RoutedItem& item, BOARD_SIG_ROUTING& routing, const std::string& keyword, int index,
              uint32_t& value) {
  // This branch has to come first, so that an item with everyKeywordNamesFreqOut wins over the
  // "IntSig" and line branches. For such an item the keyword "IntSig" with index 1 reads
  // FreqOut[1].
  if (item.everyKeywordNamesFreqOut || sameText(keyword, "FreqOut")) {
    // The missing reader is tested before the index, so an unserved record answers
    // ERR_TARGET_UNKNOWN whatever the index is.
    if (!item.freqOut) return ERR_TARGET_UNKNOWN;
    if (index < 0 || index > 1) return item.freqOutRangeError;
    value = item.freqOut(routing.FreqOut[index]);
    return ERR_NONE;
  }
  if (sameText(keyword, "IntSig")) {
    if (!item.intSig) return ERR_TARGET_UNKNOWN;
    // The index has to be checked before IntSig is addressed; 0 and 1 are the entries served.
    if (index < 0 || index > 1) return ERR_INTSIG_CHANNEL_NOT_VALID;
    value = item.intSig(routing.IntSig[index]);
    return ERR_NONE;
  }
  // An item without a route reader and a keyword that matches no line both end with a null line,
  // and so with the same refusal.
  const RouteLine* line = item.route ? findRouteLine(keyword) : nullptr;
  if (!line || (item.glitchFilterLinesOnly && !line->glitchFilter)) return ERR_TARGET_UNKNOWN;
  // The range of a routed line is known to the line itself: entry gives null for an index it does
  // not have.
  const BOARD_SIG_ROUTE_PROP* entry = line->entry(routing, index);
  if (!entry) return ERR_SIGROUTE_CHANNEL_NOT_VALID;
  value = item.route(*entry);
  return ERR_NONE;
}

// The value goes into a local first and reaches sval after readField has succeeded; that order
// keeps the caller's string intact on a refusal.
int answerRead(const RoutedItem& item, const TargetInfo& target, const TargetInfo& subTarget, std::string& sval) {
  if (!validBoard(target.nNo)) return ERR_BOARD_NOT_FOUND;
  uint32_t value = 0;
  const int rc = readField(item, boardRecord(target.nNo).SigRouting, keywordOf(subTarget), subTarget.nNo, value);
  if (rc != ERR_NONE) return rc;
  // A divider of 10 reads as "10", a flag or source as the word codeName has for it. A stored
  // not-used marker gets no separate answer here and takes the same conversion.
  sval = item.kind == kDecimal ? std::to_string(value) : codeName(value, item.kind);
  return ERR_NONE;
}

int answerRouted(const RoutedItem& item, const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                 std::string& sval) {
  // The trace needs a function name, so an item without one goes straight to the read.
  if (!item.function) return answerRead(item, target, subTarget, sval);
  // Built before the read and in scope until the return, so the trace object spans the whole call.
  SigRouteGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.function, target.nNo, subTarget.nNo, pcTarget,
                            sval);
  return answerRead(item, target, subTarget, sval);
}

// Fills the range error slot of items without a frequency output reader. readField refuses those
// before it looks at the index, so the value only completes the table.
constexpr int kNoFreqOut = ERR_TARGET_UNKNOWN;

}  // namespace

int GetAcqSigRouteSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                             std::string& sval) {
  // Serves routed lines and internal signals. The null reader refuses "FreqOut", whose source is
  // read through GetAcqSigRouteTrigSource_Str.
  static constexpr RoutedItem kItem{"GetAcqSigRouteSource_Str",
                                    kSourceKind,
                                    [](const BOARD_SIG_ROUTE_PROP& r) { return r.Source; },
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) { return s.Source; },
                                    nullptr,
                                    kNoFreqOut};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteInverted_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                               std::string& sval) {
  // The one item here that all three kinds of record serve. The lambdas name uint32_t as their
  // return type because the flags are narrower fields, and a lambda returning a byte would not
  // convert to the reader's pointer type.
  static constexpr RoutedItem kItem{nullptr,
                                    kToggleKind,
                                    [](const BOARD_SIG_ROUTE_PROP& r) -> uint32_t { return r.Inverted; },
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) -> uint32_t { return s.Inverted; },
                                    [](const BOARD_FREQ_OUT_PROP& f) -> uint32_t { return f.Inverted; },
                                    ERR_INTSIG_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteGlitchFilt_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                 std::string& sval) {
  // The true restricts routed lines to those with a glitch filter; the two internal signals are
  // served besides them.
  static constexpr RoutedItem kItem{"GetAcqSigRouteGlitchFilt_Str",
                                    kToggleKind,
                                    [](const BOARD_SIG_ROUTE_PROP& r) { return r.GlitchFilt; },
                                    true,
                                    [](const BOARD_INT_SIG_PROP& s) { return s.GlitchFilt; },
                                    nullptr,
                                    kNoFreqOut};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteDivider_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval) {
  // Internal signals and frequency outputs both have a divider, so the keyword decides which one
  // is read: "IntSig" with index 0 reads IntSig[0], "FreqOut" with index 0 reads FreqOut[0].
  static constexpr RoutedItem kItem{"GetAcqSigRouteDivider_Str",
                                    kDecimal,
                                    nullptr,
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) { return s.Divider; },
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.Divider; },
                                    ERR_INTSIG_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteDivHigh_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval) {
  // Served on internal signals alone; other keywords end in ERR_TARGET_UNKNOWN.
  static constexpr RoutedItem kItem{"GetAcqSigRouteDivHigh_Str",
                                    kDecimal,
                                    nullptr,
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) { return s.DivHigh; },
                                    nullptr,
                                    kNoFreqOut};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteClkInterval_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                  std::string& sval) {
  // The three clock items have a frequency output reader alone. An index of 2 answers the internal
  // signal code, the same one the matching setters use.
  static constexpr RoutedItem kItem{"GetAcqSigRouteClkInterval_Str",
                                    kDecimal,
                                    nullptr,
                                    false,
                                    nullptr,
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.ClkInterval; },
                                    ERR_INTSIG_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteClkDenom_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                               std::string& sval) {
  // Same shape as the interval table, so "IntSig" is refused even though it is a known keyword.
  static constexpr RoutedItem kItem{"GetAcqSigRouteClkDenom_Str",
                                    kDecimal,
                                    nullptr,
                                    false,
                                    nullptr,
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.ClkDenom; },
                                    ERR_INTSIG_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteClkNum_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                             std::string& sval) {
  // The number comes back unscaled; it is not combined with the denominator or the interval.
  static constexpr RoutedItem kItem{"GetAcqSigRouteClkNum_Str",
                                    kDecimal,
                                    nullptr,
                                    false,
                                    nullptr,
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.ClkNum; },
                                    ERR_INTSIG_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteContOut_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval) {
  // A flag word of the frequency outputs. Its range error is the routed signal code, as in
  // SetAcqSigRouteContOut.
  static constexpr RoutedItem kItem{"GetAcqSigRouteContOut_Str",
                                    kToggleKind,
                                    nullptr,
                                    false,
                                    nullptr,
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.ContinuousOutput; },
                                    ERR_SIGROUTE_CHANNEL_NOT_VALID};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteInvertedInput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                    std::string& sval) {
  // Reads the InvertedInput flag, which is stored apart from the Inverted flag that
  // GetAcqSigRouteInverted_Str reads.
  static constexpr RoutedItem kItem{"GetAcqSigRouteInvertedInput_Str",
                                    kToggleKind,
                                    nullptr,
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) -> uint32_t { return s.InvertedInput; },
                                    nullptr,
                                    kNoFreqOut};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

int GetAcqSigRouteStartSync_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                std::string& sval) {
  // Lives on the internal signals alone. The flag is widened to uint32_t to fit the shared reader
  // type.
  static constexpr RoutedItem kItem{"GetAcqSigRouteStartSync_Str",
                                    kToggleKind,
                                    nullptr,
                                    false,
                                    [](const BOARD_INT_SIG_PROP& s) -> uint32_t { return s.StartSync; },
                                    nullptr,
                                    kNoFreqOut};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}

// Only the frequency outputs have a trigger source: whatever the keyword,
// its index names the frequency output, as for the setter.
int GetAcqSigRouteTrigSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                 std::string& sval) {
  // The closing true sets everyKeywordNamesFreqOut. Without it the keyword would be matched as
  // usual, and anything but "FreqOut" would be refused.
  static constexpr RoutedItem kItem{"GetAcqSigRouteTrigSource_Str",
                                    kSourceKind,
                                    nullptr,
                                    false,
                                    nullptr,
                                    [](const BOARD_FREQ_OUT_PROP& f) { return f.TrigSource; },
                                    ERR_SIGROUTE_CHANNEL_NOT_VALID,
                                    true};
  return answerRouted(kItem, target, subTarget, pcTarget, sval);
}
