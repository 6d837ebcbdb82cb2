// The reset of a board's acquisition settings to the defaults of its
// description. The defaults are written as found, without the setters'
// checks; the update commands carry them into the hardware later.
#include "AcqDefaults.h"

#include <atomic>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "AcqClock.h"
#include "AcqPropSupport.h"
#include "BoardDocuments.h"
#include "BoardRings.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "ValueUnit.h"
#include "korva_core/Seams.h"

using namespace acqprop;

namespace {

constexpr uint32_t kMegahertz = makeUnitCode(UNITKIND_FREQUENCY, 6);

// The defaults of one board's description in their record forms.
class AcqDefaultSource {
 public:
  explicit AcqDefaultSource(const Prop::Board* model) : model_(model) {}

  uint32_t code(const char* section, const char* item) const {
    return getBoardPropertyDefault(model_, section, item, kDefaultAsInteger).asUInt();
  }
  // A byte field takes the low 8 bits, so a missing default gives 0.
  uint8_t byte(const char* section, const char* item) const { return static_cast<uint8_t>(code(section, item)); }
  float real(const char* section, const char* item) const {
    return getBoardPropertyDefault(model_, section, item, kDefaultAsFloat).asFloat();
  }
  BoardValueWithUnit withUnit(const char* section, const char* item) const {
    return asStored(getBoardPropertyDefault(model_, section, item, kDefaultAsValueUnit).asValueUnit());
  }
  // The system clock in MHz, the unit in which the timing's delay
  // compensation counts clock cycles: a default with a frequency unit is
  // converted, one without a unit is taken as MHz already.
  float systemClockMHz() const {
    const float plain = real("AcqProp", "SystemClk");
    const VALUEUNIT clock = getBoardPropertyDefault(model_, "AcqProp", "SystemClk", kDefaultAsValueUnit).asValueUnit();
    if (!isValidValueUnit(clock)) return plain;
    const VALUEUNIT mhz = convertValueUnit(clock, kMegahertz);
    return mhz.Unit == UNIT_NONE ? plain : mhz.Val;
  }

  uint32_t timingCode(const char* item) const { return timing(item, kDefaultAsInteger).asUInt(); }
  float timingReal(const char* item) const { return timing(item, kDefaultAsFloat).asFloat(); }
  BoardValueWithUnit timingWithUnit(const char* item) const {
    return asStored(timing(item, kDefaultAsValueUnit).asValueUnit());
  }
  float irigOutDelayComp() const {
    const Prop::ValueVariant* attribute =
        model_ ? model_->findSectionSubPropertyAttribute("AcqProp", "Timing", "IrigOut", "DelayComp") : nullptr;
    return attribute ? attribute->asFloat() : 0.0f;
  }

 private:
  Prop::ValueVariant timing(const char* item, int kind) const {
    return getBoardModePropertyDefault(model_, "AcqProp", "Timing", item, kind);
  }
  const Prop::Board* model_;
};

void resetBoardItems(const AcqDefaultSource& defaults, BOARD_PROP& record) {
  BOARD_ACQUISITION_PROP& acq = record.AcqProp;
  const char* const kAcq = "AcqProp";
  acq.SystemClk = defaults.systemClockMHz();
  acq.OverSampling = defaults.code(kAcq, "OverSampling");
  record.SampleRateInfo[0].SampleRate = defaults.real(kAcq, "SampleRate");
  record.SampleRateInfo[1].SampleRate = defaults.real(kAcq, "OutputSampleRate");
  acq.SampleRateDivider = defaults.code(kAcq, "SampleRateDivider");
  acq.StartCounter = defaults.code(kAcq, "StartCounter");
  acq.StartDelay = defaults.withUnit(kAcq, "StartDelay");
  record.SampleRateInfo[0].Resolution = defaults.code(kAcq, "ResolutionAI");
  record.SampleRateInfo[1].Resolution = defaults.code(kAcq, "ResolutionAO");
  acq.OperationMode = defaults.code(kAcq, "OperationMode");
  acq.ExtTrigger = defaults.code(kAcq, "ExtTrigger");
  acq.ExtClk = defaults.code(kAcq, "ExtClk");
  acq.StartCondition = defaults.code(kAcq, "StartCondition");
  // Read by the polls without the lock (the not-assigned answer).
  std::atomic_ref<std::uint32_t>(acq.syncDmaEnabled)
      .store(static_cast<std::uint32_t>(defaults.code(kAcq, "DMABuffer0Enabled")), std::memory_order_relaxed);
  acq.ClockSelect = defaults.code(kAcq, "ClockSelect");
  acq.FilterExtClk = defaults.real(kAcq, "FilterExtClk");
  acq.FilterExtTrg = defaults.real(kAcq, "FilterExtTrg");
}

void resetTimingItems(const AcqDefaultSource& defaults, BOARD_ACQUISITION_PROP& acq) {
  acq.TimeSource = defaults.timingCode("TimeSource");
  acq.OptionIrig = defaults.timingCode("OptionIrig");
  acq.OptionGPS = defaults.timingCode("OptionGPS");
  acq.OptionGPSUart = defaults.timingReal("OptionGPSUart");
  acq.OptionExtClkDiv = defaults.timingReal("OptionExtClkDiv");
  acq.OptionExtClkSrc = defaults.timingCode("OptionExtClkSrc");
  acq.IrigOut = defaults.timingCode("IrigOut");
  acq.IrigOutDelayComp = defaults.irigOutDelayComp();
  acq.Enable = defaults.timingCode("Enable");
  acq.PropCoeff = defaults.timingReal("PropCoeff");
  acq.IntCoeff = defaults.timingReal("IntCoeff");
  acq.ControlValue = defaults.timingReal("ControlValue");
  acq.CorrLimit = defaults.timingWithUnit("CorrLimit");
  acq.DelayComp = defaults.timingReal("DelayComp");
  acq.DelayCompCode = kNotUsed;
}

// One signal record's items: each a description item and the field it
// fills, a word or a byte.
template <class Record>
struct DefaultSignalItem {
  const char* item;
  uint32_t Record::*word;
  uint8_t Record::*byte;
};

template <class Record, std::size_t N>
void resetSignalDefaults(const AcqDefaultSource& defaults, const char* section, Record& record,
                         const DefaultSignalItem<Record> (&items)[N]) {
  for (const DefaultSignalItem<Record>& entry : items) {
    if (entry.word) record.*entry.word = defaults.code(section, entry.item);
    if (entry.byte) record.*entry.byte = defaults.byte(section, entry.item);
  }
}

using DefaultRoute = BOARD_SIG_ROUTE_PROP;
using DefaultIntSig = BOARD_INT_SIG_PROP;
using DefaultFreqOut = BOARD_FREQ_OUT_PROP;
constexpr DefaultSignalItem<DefaultRoute> kRouteDefaultItems[] = {{"Source", &DefaultRoute::Source, nullptr},
                                                                  {"Inverted", nullptr, &DefaultRoute::Inverted},
                                                                  {"GlitchFilt", &DefaultRoute::GlitchFilt, nullptr}};
constexpr DefaultSignalItem<DefaultIntSig> kIntSigDefaultItems[] = {
    {"Source", &DefaultIntSig::Source, nullptr},         {"Inverted", nullptr, &DefaultIntSig::Inverted},
    {"GlitchFilt", &DefaultIntSig::GlitchFilt, nullptr}, {"Divider", &DefaultIntSig::Divider, nullptr},
    {"DivHigh", &DefaultIntSig::DivHigh, nullptr},       {"Inverted_Input", nullptr, &DefaultIntSig::InvertedInput},
    {"StartSync", nullptr, &DefaultIntSig::StartSync}};
constexpr DefaultSignalItem<DefaultFreqOut> kFreqOutDefaultItems[] = {
    {"TrigSource", &DefaultFreqOut::TrigSource, nullptr},
    {"Inverted", nullptr, &DefaultFreqOut::Inverted},
    {"Divider", &DefaultFreqOut::Divider, nullptr},
    {"ClkInterval", &DefaultFreqOut::ClkInterval, nullptr},
    {"ClkDenom", &DefaultFreqOut::ClkDenom, nullptr},
    {"ClkNum", &DefaultFreqOut::ClkNum, nullptr},
    {"ContinuousOutput", &DefaultFreqOut::ContinuousOutput, nullptr}};

void resetRouting(const AcqDefaultSource& defaults, BOARD_SIG_ROUTING& routing) {
  const struct {
    const char* keyword;
    DefaultRoute& line;
  } single[] = {{"AcqClk", routing.AcqClk},  {"AcqStart", routing.AcqStart}, {"AcqSync", routing.AcqSync},
                {"AUX", routing.Aux},        {"StarHub", routing.StarHub},   {"IRIG_IO", routing.IrigIO},
                {"CLK1OUT", routing.Clk1Out}};
  for (const auto& entry : single) resetSignalDefaults(defaults, entry.keyword, entry.line, kRouteDefaultItems);

  const struct {
    const char* keyword;
    DefaultRoute* lines;
    int count;
  } indexed[] = {{"TRIG", routing.Trig, 8},        {"TRIG_IN", routing.TrigIn, 8}, {"TRIG_OUT", routing.TrigOut, 8},
                 {"SYNC_OUT", routing.SyncOut, 8}, {"Star", routing.Star, 13},     {"LBR", routing.Lbr, 8}};
  for (const auto& entry : indexed) {
    for (int i = 0; i < entry.count; ++i) {
      resetSignalDefaults(defaults, (entry.keyword + std::to_string(i)).c_str(), entry.lines[i], kRouteDefaultItems);
    }
  }
  for (int i = 0; i < 2; ++i) {
    resetSignalDefaults(defaults, ("IntSig" + std::to_string(i)).c_str(), routing.IntSig[i], kIntSigDefaultItems);
    resetSignalDefaults(defaults, ("FreqOut" + std::to_string(i)).c_str(), routing.FreqOut[i], kFreqOutDefaultItems);
  }

  // The external synchronisation lines are described with two-digit
  // numbers: "ExtSync00" .. "ExtSync31" ("%.2d" pads like "%0.2d").
  for (int i = 0; i < 32; ++i) {
    SmallTextBuffer number(5);
    number.appendFormat("%.2d", i);
    const std::string section = std::string("ExtSync") + number.c_str();
    number.release();
    resetSignalDefaults(defaults, section.c_str(), routing.ExtSync[i], kRouteDefaultItems);
  }
}

}  // namespace

int ResetAcqDefaults(int nBoardNo) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  KorvaBoardMgr& manager = getBoardMgr();
  const auto board = manager.part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = board ? board->getPropBoard() : nullptr;
  const AcqDefaultSource defaults(model.get());
  BOARD_PROP& record = boardRecord(nBoardNo);

  resetBoardItems(defaults, record);
  resetTimingItems(defaults, record.AcqProp);

  // One reading of the clock serves the calendar fields and the stamp.
  const boost::posix_time::ptime now = boost::posix_time::microsec_clock::universal_time();
  fillSystemTimeFields(record.AcqProp, now);
  getUnixTimestamp(record.AcqProp.SystemTime, now);
  record.AcqProp.AcqStartTime[0] = 0;
  record.AcqProp.AcqStartTime[1] = 0;

  // The synchronisation properties keep their own defaults; a seam not
  // filled yet is skipped (and logged once). What the sync input and
  // outputs could not take is the reset's answer.
  const int syncIn = korva_seams::resetSyncInDefaults(nBoardNo);
  const int syncOut = korva_seams::resetSyncOutDefaults(nBoardNo, 1);

  resetRouting(defaults, record.SigRouting);

  BOARD_UPDATE_STATE& flags = record.UpdateState;
  raise(flags.AcqUpdate);
  raise(flags.SigRouteUpdate);
  raise(flags.IntSigUpdate[0]);
  raise(flags.IntSigUpdate[1]);

  if (const auto rings = manager.part<BoardRings>(nBoardNo)) {
    rings->loadDmaBufferDefaults(0);
    rings->loadDmaBufferDefaults(1);
  }
  const auto built = [](int result) { return result == ERR_FUNCTION_NOT_IMPLEMENTED ? ERR_NONE : result; };
  return mergeErrorCode(built(syncIn), built(syncOut));
}
