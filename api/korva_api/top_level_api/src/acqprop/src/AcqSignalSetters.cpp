// The setters of the routed signals, the internal signals ("IntSig0/1")
// and the frequency outputs ("FreqOut0/1"), with their target-form text
// handlers. The keyword selects the routing entry and names the section of
// the board's properties ("TRIG3", "IntSig1", "ExtSync03", "StarHub").
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "signatures/PropertyHandlerSignatures.h"

using namespace acqprop;

// Turns a keyword, an index and a value into a checked change of SigRouting in the board record. A
// text handler decodes the word or number into a blank record with one field set and calls the
// setter for that field. The setter finds the stored field, looks the item up in the board's
// property section, and stores the value if the list or range allows it. Most stores also raise a
// flag in UpdateState that marks the change as pending. keywordOf, which the getters share, falls
// back to the target's text when no keyword was split off.
const std::string& acqprop::keywordOf(const TargetInfo& subTarget) {
  return subTarget.keyword.empty() ? subTarget.text : subTarget.keyword;
}

namespace {

using korva_trace::IntSigSetterTrace;
using korva_trace::SigRouteSetterTrace;

// ---- routed signals ------------------------------------------------------------

enum class RouteField { Source, Inverted, GlitchFilt };

// The section of an indexed target: keyword and index ("ExtSync" two digits).
std::string sectionOf(const char* keyword, int index) {
  std::string number = std::to_string(index);
  // The padding applies to "ExtSync" alone: index 3 gives "ExtSync03" and 12 gives "ExtSync12",
  // while "TRIG" with 3 stays "TRIG3".
  if (sameText(keyword, "ExtSync") && number.size() < 2) number = "0" + number;
  return keyword + number;
}

// Where one field of a routed signal lives; 0, 170012 for an index beyond
// the target's range, 100008 for a keyword the field is not served on.
struct RouteSlot {
  // After a successful findRouteSlot exactly one of word and byte is set, so setRouteField can
  // take a null byte to mean that word is valid.
  uint32_t* word = nullptr;
  uint8_t* byte = nullptr;
  std::string section;
};

// Resolves a keyword to a place in the record and to the section that describes it, so the check
// and the store cannot refer to different signals. The slot is of use only when the result is
// ERR_NONE.
int findRouteSlot(int board, const std::string& keyword, int index, RouteField field, RouteSlot& slot) {
  BOARD_SIG_ROUTING& routing = boardRecord(board).SigRouting;
  if (sameText(keyword, "FreqOut")) {
    // Of the three fields, a frequency output shares only Inverted with the routed signals; its
    // source has a setter of its own, SetAcqSigRouteTrigSource.
    if (field != RouteField::Inverted) return ERR_TARGET_UNKNOWN;
    if (index < 0 || index > 1) return ERR_SIGROUTE_CHANNEL_NOT_VALID;
    slot.byte = &routing.FreqOut[index].Inverted;
    slot.section = sectionOf("FreqOut", index);
    return ERR_NONE;
  }
  const RouteLine* line = findRouteLine(keyword);
  if (!line || (field == RouteField::GlitchFilt && !line->glitchFilter)) return ERR_TARGET_UNKNOWN;
  BOARD_SIG_ROUTE_PROP* entry = line->entry(routing, index);
  if (!entry) return ERR_SIGROUTE_CHANNEL_NOT_VALID;
  // A line with a count is indexed and gets the number in its section name; a single line such as
  // "StarHub" uses the bare keyword. The spelling comes from the line table and not from the
  // caller.
  slot.section = line->count > 0 ? sectionOf(line->keyword, index) : std::string(line->keyword);
  if (field == RouteField::Source) slot.word = &entry->Source;
  if (field == RouteField::Inverted) slot.byte = &entry->Inverted;
  if (field == RouteField::GlitchFilt) slot.word = &entry->GlitchFilt;
  return ERR_NONE;
}

// The list-validated store every signal setter shares: the item's property
// in the section decides; the value is stored and the flag raised. An item
// the section lacks (a board without that signal, or without that item of
// it) answers the item's warning `notUsed` (absentItemAnswer).
template <class Trace, class Field>
int storeListed(Trace& trace, int board, const std::string& section, const char* item, Field& field, uint32_t requested,
                int notValid, int notUsed, const char* notFound, uint32_t* flag) {
  // Requesting the value already stored succeeds before the property is looked up, so it raises no
  // flag, and it succeeds even if the section lacks the item.
  if (requested == field) return ERR_NONE;
  const Prop::Property* property = sectionProperty(board, section, item);
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", notFound);
    return absentItemAnswer(notUsed);
  }
  // The list is checked on the full 32-bit request, before the cast below may narrow it to a byte
  // field.
  if (!listHolds(*property, requested)) return notValid;
  field = static_cast<Field>(requested);
  // A null flag stores the value without marking an update; SetAcqSigRouteContOut uses this.
  if (flag) raise(*flag);
  return ERR_NONE;
}

// `notUsed` answers a stored marker (0: a byte field without one),
// `absent` an item the section lacks.
int setRouteField(const char* function, const char* item, RouteField field, int notUsed, const char* notFound,
                  int absent, int nBoardNo, int nTargetNo, const std::string& keyword,
                  const BOARD_SIG_ROUTE_PROP& BrdRouteProp) {
  // Shared body of the source, inversion and glitch filter setters. The order matters: the board
  // is checked before its record is touched, the slot is resolved before it is dereferenced, and
  // the stored marker is tested before the store could overwrite it.
  SigRouteSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, function, nBoardNo, nTargetNo, BrdRouteProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  RouteSlot slot;
  if (const int rc = findRouteSlot(nBoardNo, keyword, nTargetNo, field, slot); rc != ERR_NONE) return rc;
  // All routed lines of a board share this one flag, and so does the inversion of a frequency
  // output set through here.
  uint32_t* flag = &boardRecord(nBoardNo).UpdateState.SigRouteUpdate;
  // A byte slot is an Inverted flag, of a routed line or of a frequency output. It has no stored
  // marker to test, so notUsed is not consulted on this path.
  if (slot.byte) {
    return storeListed(trace, nBoardNo, slot.section, item, *slot.byte, BrdRouteProp.Inverted,
                       ERR_SIGROUTE_ITEM_NOT_VALID, absent, notFound, flag);
  }
  // Marks a signal the board does not use. Returning here keeps the marker, which a listed value
  // would otherwise replace for good.
  if (*slot.word == kNotUsed) return notUsed;
  const uint32_t requested = field == RouteField::Source ? BrdRouteProp.Source : BrdRouteProp.GlitchFilt;
  return storeListed(trace, nBoardNo, slot.section, item, *slot.word, requested, ERR_SIGROUTE_ITEM_NOT_VALID, absent,
                     notFound, flag);
}

// ---- internal signals and frequency outputs -----------------------------------

struct IntSigItem {
  // Names the setter in the trace; item below is the name looked up in the property section, and
  // the two need not resemble the field name.
  const char* function;
  const char* item;
  int notUsed;  // 0: a byte field without not-used check
  const char* notFound;
  int absent;  // the answer when the section lacks the item
};

template <class Field>
int setIntSigListed(const IntSigItem& item, Field BOARD_INT_SIG_PROP::*member, int nBoardNo, int nTargetNo,
                    const std::string& keyword, const BOARD_INT_SIG_PROP& BrdIntSigProp) {
  IntSigSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, item.function, nBoardNo, nTargetNo, BrdIntSigProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  // Has to come before IntSig and IntSigUpdate are indexed, as both are addressed with nTargetNo.
  if (nTargetNo < 0 || nTargetNo > 1) return ERR_INTSIG_CHANNEL_NOT_VALID;
  BOARD_INT_SIG_PROP& entry = boardRecord(nBoardNo).SigRouting.IntSig[nTargetNo];
  Field& field = entry.*member;
  // A notUsed of 0 switches the marker test off, so byte fields go straight to the list check.
  if (item.notUsed != 0 && static_cast<uint32_t>(field) == kNotUsed) return item.notUsed;
  // The keyword serves only to name the section, "IntSig" with 1 giving "IntSig1"; the record
  // written is IntSig[nTargetNo] whatever the keyword says. A caller therefore has to pass the
  // keyword that belongs to an internal signal. Each of the two signals has its own update flag.
  return storeListed(trace, nBoardNo, sectionOf(keyword.c_str(), nTargetNo), item.item, field,
                     static_cast<uint32_t>(BrdIntSigProp.*member), ERR_INTSIG_ITEM_NOT_VALID, item.absent,
                     item.notFound, &boardRecord(nBoardNo).UpdateState.IntSigUpdate[nTargetNo]);
}

int setIntSigRanged(const char* function, const char* item, uint32_t BOARD_INT_SIG_PROP::*member, int notUsed,
                    int tooHigh, int tooLow, int nBoardNo, int nTargetNo, const std::string& keyword,
                    const BOARD_INT_SIG_PROP& BrdIntSigProp) {
  // The numeric counterpart of setIntSigListed: the value is held against a range and not a list,
  // so it takes separate codes for too high and too low.
  IntSigSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, function, nBoardNo, nTargetNo, BrdIntSigProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  if (nTargetNo < 0 || nTargetNo > 1) return ERR_INTSIG_CHANNEL_NOT_VALID;
  BOARD_PROP& record = boardRecord(nBoardNo);
  const std::string section = sectionOf(keyword.c_str(), nTargetNo);
  // Stored field, request and property go to storeInRange together with the three answers. The
  // path passed along reads like "IntSig0/Divider".
  return storeInRange(trace, record.SigRouting.IntSig[nTargetNo].*member, BrdIntSigProp.*member,
                      sectionProperty(nBoardNo, section, item), section + "/" + item, notUsed, tooHigh, tooLow,
                      &record.UpdateState.IntSigUpdate[nTargetNo]);
}

// The frequency outputs raise no flag: their own update commands program them.
int setFreqOutRanged(const char* function, const char* item, uint32_t BOARD_FREQ_OUT_PROP::*member, int nBoardNo,
                     int nTargetNo, const std::string& keyword, const BOARD_FREQ_OUT_PROP& FreqOutProp) {
  // Serves the divider and the three clock numbers, told apart by the item name and the member
  // pointer. Both have to name the same field, or the range of one would be applied to another.
  IntSigSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, function, nBoardNo, nTargetNo, FreqOutProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  if (nTargetNo < 0 || nTargetNo > 1) return ERR_INTSIG_CHANNEL_NOT_VALID;
  const std::string section = sectionOf(keyword.c_str(), nTargetNo);
  // The three codes are those SetAcqIntSigDivider uses, so the code alone does not tell a caller
  // which of the frequency output numbers was refused.
  return storeInRange(trace, boardRecord(nBoardNo).SigRouting.FreqOut[nTargetNo].*member, FreqOutProp.*member,
                      sectionProperty(nBoardNo, section, item), section + "/" + item, -181310, 181310, 181311, nullptr);
}

// ---- target-form handlers --------------------------------------------------------

bool isKeyword(const TargetInfo& subTarget, const char* keyword) { return sameText(keywordOf(subTarget), keyword); }

// A flag word ("False"/"True"); an unknown word is refused with notValid.
int toggleWord(const char* value, int notValid, uint32_t& code) {
  // The code is written even when the word is refused, so callers have to test the result before
  // using it.
  code = wordCode(value, kToggleKind);
  // The refusal matters because callers go on to narrow the code to a byte: 0xFFFF would turn into
  // 255 and no longer be recognisable as a failed lookup.
  if (code == kNameUnknown || code == 0xFFFFu) return notValid;
  return ERR_NONE;
}

}  // namespace

// A stored marker and a section without the item give the same warning, so the caller sees one
// answer for a signal whose source cannot be set.
int SetAcqSigRouteSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp) {
  return setRouteField("SetAcqSigRouteSource", "Source", RouteField::Source, WARNING_SIGROUTE_SOURCE_NOT_USED,
                       "Item not found", WARNING_SIGROUTE_SOURCE_NOT_USED, nBoardNo, nTargetNo, keyword, BrdRouteProp);
}

// The 0 stands for no marker answer. The warning is kept for a section that lacks the item.
int SetAcqSigRouteInverted(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp) {
  return setRouteField("SetAcqSigRouteInverted", "Inverted", RouteField::Inverted, 0, "Property not found",
                       WARNING_SIGROUTE_INVERTED_NOT_USED, nBoardNo, nTargetNo, keyword, BrdRouteProp);
}

// Lines without a glitch filter are refused as an unknown target in findRouteSlot, before the
// marker or the list is looked at.
int SetAcqSigRouteGlitchFilt(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp) {
  return setRouteField("SetAcqSigRouteGlitchFilt", "GlitchFilt", RouteField::GlitchFilt,
                       WARNING_SIGROUTE_GLITCHFILT_NOT_USED, "Property not found", WARNING_SIGROUTE_GLITCHFILT_NOT_USED,
                       nBoardNo, nTargetNo, keyword, BrdRouteProp);
}

// The keyword is not tested: the entry is FreqOut[nTargetNo] in any case and the keyword only
// names the section. With "FreqOut" and 1 the list comes from "FreqOut1".
int SetAcqSigRouteTrigSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  SigRouteSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAcqSigRouteTrigSource", nBoardNo, nTargetNo,
                            FreqOutProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  if (nTargetNo < 0 || nTargetNo > 1) return ERR_SIGROUTE_CHANNEL_NOT_VALID;
  BOARD_PROP& record = boardRecord(nBoardNo);
  uint32_t& field = record.SigRouting.FreqOut[nTargetNo].TrigSource;
  if (field == kNotUsed) return WARNING_SIGROUTE_SOURCE_NOT_USED;
  // Unlike the numbers of a frequency output, its trigger source raises SigRouteUpdate, the flag
  // of the routed signals.
  return storeListed(trace, nBoardNo, sectionOf(keyword.c_str(), nTargetNo), "TrigSource", field,
                     FreqOutProp.TrigSource, ERR_SIGROUTE_ITEM_NOT_VALID, WARNING_SIGROUTE_SOURCE_NOT_USED,
                     "Item not found", &record.UpdateState.SigRouteUpdate);
}

// The keyword is tested here, so the section can be built from the fixed name "FreqOut". An
// unknown keyword is reported ahead of a bad index.
int SetAcqSigRouteContOut(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  SigRouteSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAcqSigRouteContOut", nBoardNo, nTargetNo,
                            FreqOutProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  if (!sameText(keyword, "FreqOut")) return ERR_TARGET_UNKNOWN;
  if (nTargetNo < 0 || nTargetNo > 1) return ERR_SIGROUTE_CHANNEL_NOT_VALID;
  uint32_t& field = boardRecord(nBoardNo).SigRouting.FreqOut[nTargetNo].ContinuousOutput;
  if (field == kNotUsed) return WARNING_SIGROUTE_GLITCHFILT_NOT_USED;
  // The closing null pointer means the store raises no flag, as with the divider and clock
  // numbers.
  return storeListed(trace, nBoardNo, sectionOf("FreqOut", nTargetNo), "ContinuousOutput", field,
                     FreqOutProp.ContinuousOutput, ERR_SIGROUTE_ITEM_NOT_VALID, WARNING_SIGROUTE_GLITCHFILT_NOT_USED,
                     "Property not found", nullptr);
}

// The member pointer ties the request and the stored field together, so the same helper reads one
// and writes the other.
int SetAcqIntSigSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigListed({"SetAcqIntSigSource", "Source", WARNING_INTSIG_SOURCE_NOT_USED, "Property not found",
                          WARNING_INTSIG_SOURCE_NOT_USED},
                         &BOARD_INT_SIG_PROP::Source, nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// A byte flag, hence the 0 in place of a marker answer.
int SetAcqIntSigInverted(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigListed(
      {"SetAcqIntSigInverted", "Inverted", 0, "Inverted Mode not found", WARNING_INTSIG_INVERTED_NOT_USED},
      &BOARD_INT_SIG_PROP::Inverted, nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// The field is 32 bits wide and can hold the marker, so it has a marker answer where the byte
// flags have 0.
int SetAcqIntSigGlitchFilt(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigListed(
      {"SetAcqIntSigGlitchFilt", "GlitchFilt", -181210, "Mode not found", WARNING_INTSIG_GLITCHFILT_NOT_USED},
      &BOARD_INT_SIG_PROP::GlitchFilt, nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// The property section spells the item "Inverted_Input", with an underscore the field does not
// have; the lookup depends on that spelling.
int SetAcqIntSigInvertedInput(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigListed(
      {"SetAcqIntSigInvertedInput", "Inverted_Input", 0, "Property not found", WARNING_INTSIG_INVINP_NOT_USED},
      &BOARD_INT_SIG_PROP::InvertedInput, nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// Checked against the board's list like the other flags, so a board may allow just one of the two
// values.
int SetAcqIntSigStartSync(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigListed(
      {"SetAcqIntSigStartSync", "StartSync", 0, "Property not found", WARNING_INTSIG_STARTSYNC_NOT_USED},
      &BOARD_INT_SIG_PROP::StartSync, nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// The last three codes go in the order not used, too high, too low; the two range errors are both
// plain ints and would swap without any complaint from the compiler.
int SetAcqIntSigDivider(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigRanged("SetAcqIntSigDivider", "Divider", &BOARD_INT_SIG_PROP::Divider, -181310, 181310, 181311,
                         nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// Has codes of its own, so a refused DivHigh can be told from a refused Divider.
int SetAcqIntSigDivHigh(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp) {
  return setIntSigRanged("SetAcqIntSigDivHigh", "DivHigh", &BOARD_INT_SIG_PROP::DivHigh, -181410, 181410, 181411,
                         nBoardNo, nTargetNo, keyword, BrdIntSigProp);
}

// Writes the Divider of the frequency output record, a different field from the one
// SetAcqIntSigDivider writes, although both sections call the item "Divider".
int SetAcqFreqOutDivider(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  return setFreqOutRanged("SetAcqFreqOutDivider", "Divider", &BOARD_FREQ_OUT_PROP::Divider, nBoardNo, nTargetNo,
                          keyword, FreqOutProp);
}

// Range-checked on its own, with no test of how it fits the denominator or numerator stored beside
// it.
int SetAcqClkInterval(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  return setFreqOutRanged("SetAcqClkInterval", "ClkInterval", &BOARD_FREQ_OUT_PROP::ClkInterval, nBoardNo, nTargetNo,
                          keyword, FreqOutProp);
}

// Changes one stored number and leaves ClkNum and ClkInterval alone, so a caller changing several
// makes one call for each.
int SetAcqClkDenom(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  return setFreqOutRanged("SetAcqClkDenom", "ClkDenom", &BOARD_FREQ_OUT_PROP::ClkDenom, nBoardNo, nTargetNo, keyword,
                          FreqOutProp);
}

// A request beyond the range answers with the shared codes of setFreqOutRanged.
int SetAcqClkNum(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp) {
  return setFreqOutRanged("SetAcqClkNum", "ClkNum", &BOARD_FREQ_OUT_PROP::ClkNum, nBoardNo, nTargetNo, keyword,
                          FreqOutProp);
}

int SetAcqSigRouteSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  // An unknown word is not refused here. Its code travels on to the setter, where the board's list
  // decides.
  const uint32_t code = wordCode(value, kSourceKind);
  if (isKeyword(subTarget, "IntSig")) {
    BOARD_INT_SIG_PROP record{};
    record.Source = code;
    return SetAcqIntSigSource(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
  }
  // Every keyword but "IntSig" takes this way, including unknown ones, which findRouteSlot then
  // refuses.
  BOARD_SIG_ROUTE_PROP record{};
  record.Source = code;
  return SetAcqSigRouteSource(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

// No keyword is singled out, to match the setter and the getter, which take the index as that of
// the frequency output.
int SetAcqSigRouteTrigSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                 const char* value) {
  BOARD_FREQ_OUT_PROP record{};
  record.TrigSource = wordCode(value, kSourceKind);
  return SetAcqSigRouteTrigSource(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

int SetAcqSigRouteInverted_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  // Tested ahead of the word, so an invalid board is reported as such even if the word is bad too.
  if (!validBoard(target.nNo)) return ERR_BOARD_NOT_FOUND;
  const bool intSig = isKeyword(subTarget, "IntSig");
  uint32_t code = 0;
  // The refusal follows the target: a bad word for "IntSig" answers the internal signal code, for
  // other keywords the routed signal code.
  if (const int rc = toggleWord(value, intSig ? ERR_INTSIG_ITEM_NOT_VALID : ERR_SIGROUTE_ITEM_NOT_VALID, code);
      rc != ERR_NONE) {
    return rc;
  }
  if (intSig) {
    BOARD_INT_SIG_PROP record{};
    // The cast loses nothing that matters, as toggleWord has already refused the codes of a failed
    // lookup.
    record.Inverted = static_cast<uint8_t>(code);
    return SetAcqIntSigInverted(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
  }
  BOARD_SIG_ROUTE_PROP record{};
  record.Inverted = static_cast<uint8_t>(code);
  return SetAcqSigRouteInverted(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

int SetAcqSigRouteGlitchFilt_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                 const char* value) {
  if (!validBoard(target.nNo)) return ERR_BOARD_NOT_FOUND;
  // The code keeps its full 32 bits, since GlitchFilt is a wide field, and the list check in the
  // setter sees it unnarrowed.
  const uint32_t code = wordCode(value, kToggleKind);
  if (isKeyword(subTarget, "IntSig")) {
    BOARD_INT_SIG_PROP record{};
    record.GlitchFilt = code;
    return SetAcqIntSigGlitchFilt(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
  }
  BOARD_SIG_ROUTE_PROP record{};
  record.GlitchFilt = code;
  return SetAcqSigRouteGlitchFilt(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

int SetAcqSigRouteDivider_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const bool intSig = isKeyword(subTarget, "IntSig");
  // The target is judged before the number: "TRIG" with a malformed value answers
  // ERR_TARGET_UNKNOWN and not ERR_PARAM_INVALID. The board is checked last, in the setter.
  if (!intSig && !isKeyword(subTarget, "FreqOut")) return ERR_TARGET_UNKNOWN;
  uint32_t divider = 0;
  if (!readDecimal(value, divider)) return ERR_PARAM_INVALID;
  if (intSig) {
    BOARD_INT_SIG_PROP record{};
    record.Divider = divider;
    return SetAcqIntSigDivider(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
  }
  BOARD_FREQ_OUT_PROP record{};
  record.Divider = divider;
  return SetAcqFreqOutDivider(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

int SetAcqSigRouteDivHigh_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  if (!isKeyword(subTarget, "IntSig")) return ERR_TARGET_UNKNOWN;
  BOARD_INT_SIG_PROP record{};
  // A malformed number answers an error of this item, where the divider and the clock numbers
  // answer ERR_PARAM_INVALID.
  if (!readDecimal(value, record.DivHigh)) return ERROR_INTSIG_DIVHIGH_NOT_VALID;
  return SetAcqIntSigDivHigh(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

namespace {

// The member and the setter have to belong to the same field. The record is otherwise zero, so a
// mismatched setter would be handed 0 and not the number from the text.
int setFreqOutClock(const TargetInfo& target, const TargetInfo& subTarget, const char* value,
                    uint32_t BOARD_FREQ_OUT_PROP::*member, int (*setter)(int, int, std::string, BOARD_FREQ_OUT_PROP)) {
  if (!isKeyword(subTarget, "FreqOut")) return ERR_TARGET_UNKNOWN;
  BOARD_FREQ_OUT_PROP record{};
  if (!readDecimal(value, record.*member)) return ERR_PARAM_INVALID;
  return setter(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

// "Inverted_Input" and "StartSync": a flag word, else 100007.
int setIntSigFlagWord(const TargetInfo& target, const TargetInfo& subTarget, const char* value,
                      uint8_t BOARD_INT_SIG_PROP::*member, int (*setter)(int, int, std::string, BOARD_INT_SIG_PROP)) {
  if (!isKeyword(subTarget, "IntSig")) return ERR_TARGET_UNKNOWN;
  uint32_t code = 0;
  if (const int rc = toggleWord(value, ERR_PARAM_INVALID, code); rc != ERR_NONE) return rc;
  BOARD_INT_SIG_PROP record{};
  // The code is reduced to 0 or 1, so the list check in the setter sees one of these two values.
  record.*member = code != 0 ? 1 : 0;
  return setter(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

}  // namespace

int SetAcqSigRouteClkInterval_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                  const char* value) {
  // Pairs the field with its setter; the keyword test and the number parsing are in
  // setFreqOutClock.
  return setFreqOutClock(target, subTarget, value, &BOARD_FREQ_OUT_PROP::ClkInterval, &SetAcqClkInterval);
}

int SetAcqSigRouteClkDenom_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  return setFreqOutClock(target, subTarget, value, &BOARD_FREQ_OUT_PROP::ClkDenom, &SetAcqClkDenom);
}

int SetAcqSigRouteClkNum_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  return setFreqOutClock(target, subTarget, value, &BOARD_FREQ_OUT_PROP::ClkNum, &SetAcqClkNum);
}

int SetAcqSigRouteContOut_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  if (!validBoard(target.nNo)) return ERR_BOARD_NOT_FOUND;
  // Tested before the setter's own keyword check, so through this handler a keyword other than
  // "FreqOut" answers ERR_INTERNAL_ERROR.
  if (!isKeyword(subTarget, "FreqOut")) return ERR_INTERNAL_ERROR;
  BOARD_FREQ_OUT_PROP record{};
  // The code is stored in a 32-bit field and is not screened by toggleWord; the list check in the
  // setter judges it.
  record.ContinuousOutput = wordCode(value, kToggleKind);
  return SetAcqSigRouteContOut(target.nNo, subTarget.nNo, keywordOf(subTarget), record);
}

int SetAcqSigRouteInvertedInput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                    const char* value) {
  // The word goes through setIntSigFlagWord, so an unknown one answers ERR_PARAM_INVALID and not
  // the internal signal item error.
  return setIntSigFlagWord(target, subTarget, value, &BOARD_INT_SIG_PROP::InvertedInput, &SetAcqIntSigInvertedInput);
}

int SetAcqSigRouteStartSync_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  // Does not check the board first: a wrong keyword or word is reported before an invalid board.
  return setIntSigFlagWord(target, subTarget, value, &BOARD_INT_SIG_PROP::StartSync, &SetAcqIntSigStartSync);
}
