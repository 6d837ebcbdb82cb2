// The channel resets: one channel back to the default mode and the default
// selection ("Used", for counters also "UsedSub") of the board's
// description, set through the string router as a host would set them, so
// the channel's own item handlers check and store the values and raise its
// update flag.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BdCntKeywordTable.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardObjectOf.h"
#include "BoardProp.h"
#include "BoardReset.h"
#include "CanKeywordTable.h"
#include "CntKeywordTable.h"
#include "DiKeywordTable.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "MakeTargetString.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "UartKeywordTable.h"
#include "signatures/SharedSignatures.h"

namespace {

using korva_trace::BoardChannelTrace;

// How a member answers once its mode and selection items are set.
enum class ResultRule {
  ModeFirst,   // a mode error at once; then the "Used" error, else 0
  ModeOnly,    // the mode error, else 0 (no selection item)
  ModeMerged,  // the mode result and the selection results merged
  ModeLogged,  // the mode result merged with the selection errors
};

// One member of the family.
struct ChannelKind {
  const char* function;     // the traced name
  std::uint32_t type;       // channel type of the property model
  const char* modeItem;     // the mode item of the router
  std::uint32_t valueKind;  // the value kind of the selection items' defaults
  bool hasUsedSub;          // counters: "UsedSub" after "Used"
  ResultRule rule;
  const char* missingMessage;
  bool messageAlways;  // the message also for a channel beyond the described count
};

// The described count of the type.
std::uint32_t describedCount(const BOARD_PROP& record, std::uint32_t type) {
  const BOARD_DECLARED_COUNTS& declared = record.FeatureInfo.Declared;
  switch (type) {
    case Prop::kChannelAI:
      return declared.AI;
    case Prop::kChannelCNT:
      return declared.CNT;
    case Prop::kChannelDiscret:
      return declared.Discret;
    case Prop::kChannelBoardCNT:
      return declared.BoardCNT;
    case Prop::kChannelCAN:
      return declared.CAN;
    case Prop::kChannelCANFD:
      return declared.CANFD;
    case Prop::kChannelARef:
      return declared.ARef;
    case Prop::kChannelUART:
      return declared.UART;
    default:
      return 0;
  }
}

// Clears the selection flags of a channel that the description does not
// define. Indices beyond the record's arrays have nothing to clear.
void clearSelection(BOARD_PROP& record, std::uint32_t type, int channel) {
  const auto fits = [channel](std::size_t size) { return channel >= 0 && static_cast<std::size_t>(channel) < size; };
  switch (type) {
    case Prop::kChannelAI:
      if (fits(std::size(record.AiChnProp))) record.AiChnProp[channel].Used = 0;
      break;
    case Prop::kChannelCNT:
      if (fits(std::size(record.CntChnProp))) record.CntChnProp[channel].Used = record.CntChnProp[channel].UsedSub = 0;
      break;
    case Prop::kChannelBoardCNT:
      record.BdCntChnProp.Used = record.BdCntChnProp.UsedSub = 0;
      break;
    case Prop::kChannelDiscret:
      if (fits(std::size(record.DiChnProp))) record.DiChnProp[channel].Used = 0;
      break;
    case Prop::kChannelCAN:
      if (fits(std::size(record.CanChnProp))) record.CanChnProp[channel].Used = 0;
      break;
    case Prop::kChannelCANFD:
      if (fits(std::size(record.CanFDChnProp))) record.CanFDChnProp[channel].Used = 0;
      break;
    case Prop::kChannelUART:
      if (fits(std::size(record.UartChnProp))) record.UartChnProp[channel].Used = 0;
      break;
    default:
      break;
  }
}

// The name of the code in a keyword table; "" when no row holds it.
const char* keywordNameOf(const CodeNameRow* table, std::uint32_t code) {
  for (const CodeNameRow* row = table; row && row->name && *row->name; ++row)
    if (row->code == code) return row->name;
  return "";
}

// The name of the code, its value kind ORed into bits 16..31, in the
// type's value-name table.
std::string valueNameOf(std::uint32_t type, std::uint32_t code, std::uint32_t valueKind) {
  const std::uint32_t coded = code | (valueKind << 16);
  switch (type) {
    case Prop::kChannelAI:
      return getAIPropertyCodeName(coded, 0);
    case Prop::kChannelCNT:
      return keywordNameOf(getCntKeywordTable(), coded);
    case Prop::kChannelDiscret:
      return keywordNameOf(getDiKeywordTable(), coded);
    case Prop::kChannelBoardCNT:
      return keywordNameOf(getBdCntKeywordTable(), coded);
    case Prop::kChannelCAN:
      return keywordNameOf(getCANKeywordTable(), coded);
    case Prop::kChannelCANFD:
      return keywordNameOf(getCANFDKeywordTable(), coded);
    case Prop::kChannelUART:
      return keywordNameOf(getUARTKeywordTable(), coded);
    default:
      return "False";
  }
}

// The item's result: logged when non-zero, answered.
int setChannelItem(BoardChannelTrace& trace, const std::string& target, const char* item, const std::string& value) {
  return korva_trace::logResult(trace, InternalSetParamStruct_str(target, item, value));
}

int resetChannel(const ChannelKind& kind, int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, kind.function, nBoardNo, nChannelNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  BOARD_PROP* record = board_reset::boardPartOf<BoardIdentity>(nBoardNo)->getRawBoard();
  const std::shared_ptr<Prop::Board> model = board_reset::boardPartOf<BoardDocuments>(nBoardNo)->getPropBoard();
  const Prop::ChannelElement* element = model ? model->findChannelElement(nChannelNo, kind.type) : nullptr;

  if (!element) {
    const bool described = record && static_cast<std::uint32_t>(nChannelNo) < describedCount(*record, kind.type);
    if (record && kind.type != Prop::kChannelARef) clearSelection(*record, kind.type, nChannelNo);
    if (kind.messageAlways || described) KORVA_TRACE_LOG(trace, LogOnError, "{}", kind.missingMessage);
    return described ? ERR_INTERNAL_ERROR : ERR_NONE;
  }

  std::string modeName;
  if (const Prop::ValueVariant* defaultMode = element->attributes.find("Default")) {
    modeName = defaultMode->toString();
  } else {
    KORVA_TRACE_LOG(trace, LogOnError, "No Default-Mode found - trying to use 'first' Mode as default.");
    if (element->modes.empty()) {
      KORVA_TRACE_LOG(trace, LogOnError, "Channel has no Modes at all - no default settable");
      return ERR_INTERNAL_ERROR;
    }
    modeName = element->modes.begin()->first;
  }

  const std::string target = MakeTargetString(nBoardNo, kind.type, nChannelNo);
  const int mode = setChannelItem(trace, target, kind.modeItem, modeName);
  if (kind.rule == ResultRule::ModeOnly) return mode > 0 ? mode : ERR_NONE;
  if ((kind.rule == ResultRule::ModeFirst) && mode > 0) return mode;

  const std::string used = getChannelPropertyDefaultName(*model, nChannelNo, kind.type, kind.valueKind, "Used");
  const std::string usedSub =
      kind.hasUsedSub ? getChannelPropertyDefaultName(*model, nChannelNo, kind.type, kind.valueKind, "UsedSub") : "";
  int selection = setChannelItem(trace, target, "Used", used);
  if (kind.hasUsedSub && selection <= 0) selection = setChannelItem(trace, target, "UsedSub", usedSub);

  // The mode's outcome is merged for every member that sets it: a refused
  // mode is never hidden by a selection that went through, and a warning
  // never hides an error.
  if (kind.rule == ResultRule::ModeMerged) return mergeErrorCode(mode, selection);
  if (kind.rule == ResultRule::ModeLogged) return mergeErrorCode(mode, selection > 0 ? selection : ERR_NONE);
  return selection > 0 ? selection : ERR_NONE;
}

constexpr ChannelKind kAi{"_ResetChannelAI",
                          Prop::kChannelAI,
                          "Mode",
                          9,
                          false,
                          ResultRule::ModeFirst,
                          "Channel Configuration AI not retrievable",
                          false};
constexpr ChannelKind kARef{"_ResetChannelARef",
                            Prop::kChannelARef,
                            "Mode",
                            0,
                            false,
                            ResultRule::ModeOnly,
                            "Channel Configuration AREF not retrievable",
                            true};
constexpr ChannelKind kCnt{"_ResetChannelCNT",
                           Prop::kChannelCNT,
                           "CounterMode",
                           0x16,
                           true,
                           ResultRule::ModeFirst,
                           "Channel Configuration CNT not retrievable",
                           true};
constexpr ChannelKind kBdCnt{"_ResetChannelBDCNT",
                             Prop::kChannelBoardCNT,
                             "CounterMode",
                             0x16,
                             true,
                             ResultRule::ModeLogged,
                             "Channel Configuration BoardCNT not retrievable",
                             true};
constexpr ChannelKind kDi{"_ResetChannelDI",
                          Prop::kChannelDiscret,
                          "mode",
                          2,
                          false,
                          ResultRule::ModeMerged,
                          "Channel Configuration DI not retrievable",
                          true};
constexpr ChannelKind kCan{"_ResetChannelCAN",
                           Prop::kChannelCAN,
                           "Mode",
                           2,
                           false,
                           ResultRule::ModeFirst,
                           "Channel Configuration CAN not retrievable",
                           true};
constexpr ChannelKind kCanFd{"_ResetChannelCANFD",
                             Prop::kChannelCANFD,
                             "Mode",
                             2,
                             false,
                             ResultRule::ModeFirst,
                             "Channel Configuration CANFD not retrievable",
                             true};
constexpr ChannelKind kUart{"_ResetChannelUART",
                            Prop::kChannelUART,
                            "Mode",
                            2,
                            false,
                            ResultRule::ModeFirst,
                            "Channel Configuration UART not retrievable",
                            false};

}  // namespace

std::string getChannelPropertyDefaultName(const Prop::Board& model, int nChannelNo, std::uint32_t channelType,
                                          std::uint32_t valueKind, const std::string& propertyName) {
  const Prop::Property* property = model.findChannelProperty(nChannelNo, channelType, propertyName);
  const Prop::ValueVariant* code = property ? property->findAttribute("Default") : nullptr;
  if (!code || channelType == Prop::kChannelARef) return "False";
  return valueNameOf(channelType, code->asUInt(), valueKind);
}

int _ResetChannelAI(int nBoardNo, int nChannelNo) { return resetChannel(kAi, nBoardNo, nChannelNo); }
int _ResetChannelARef(int nBoardNo, int nChannelNo) { return resetChannel(kARef, nBoardNo, nChannelNo); }
int _ResetChannelCNT(int nBoardNo, int nChannelNo) { return resetChannel(kCnt, nBoardNo, nChannelNo); }
int _ResetChannelBDCNT(int nBoardNo, int nChannelNo) { return resetChannel(kBdCnt, nBoardNo, nChannelNo); }
int _ResetChannelDI(int nBoardNo, int nChannelNo) { return resetChannel(kDi, nBoardNo, nChannelNo); }
int _ResetChannelCAN(int nBoardNo, int nChannelNo) { return resetChannel(kCan, nBoardNo, nChannelNo); }
int _ResetChannelCANFD(int nBoardNo, int nChannelNo) { return resetChannel(kCanFd, nBoardNo, nChannelNo); }
int _ResetChannelUART(int nBoardNo, int nChannelNo) { return resetChannel(kUart, nBoardNo, nChannelNo); }
