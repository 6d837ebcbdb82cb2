/*
 * Checks how the range, offset limit and amplifier traces render their arguments, using the shared
 * catalogue check. Integers appear by value, while whole records appear as {...}.
 */
#include <string>

#include "signature_catalogue.h"
#include "signatures/RangeSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::openAt;

// Passed for Property, OffsetLimits and BOARD_AI_CHANNEL_PROP alike. The type and argument names
// in the expected text come from the signatures, so this record's own name and content do not
// show.
struct RangeRecord {
  int a;
};

class RangeSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(RangeSignatures, EveryListRendersItsSampleCall) {
  expectCatalogue({
      {kRangeBoardChannelSites, " int boardno = 1, int channelno = 7,",
       [](const TraceSite& s) { openAt<RangeBoardChannelTrace>(s, 1, 7); }},
      {kRangePropertyRecordSites, " Property p = {...}, BOARD_AI_CHANNEL_PROP AiChnProp = {...},",
       [](const TraceSite& s) { openAt<RangePropertyRecordTrace>(s, RangeRecord{}, RangeRecord{}); }},
      {kOffsetLimitsRecordSites, " OffsetLimits OffLimits = {...}, BOARD_AI_CHANNEL_PROP AiChnProp = {...},",
       [](const TraceSite& s) { openAt<OffsetLimitsRecordTrace>(s, RangeRecord{}, RangeRecord{}); }},
      {kAmplifierRecordSites, " BOARD_AI_CHANNEL_PROP AiChnProp = {...},",
       [](const TraceSite& s) { openAt<AmplifierRecordTrace>(s, RangeRecord{}); }},
      {kAmplifierBoardRecordSites, " int nBoardNo = 0, int nChannelNo = 3, BOARD_AI_CHANNEL_PROP AiChnProp = {...},",
       [](const TraceSite& s) { openAt<AmplifierBoardRecordTrace>(s, 0, 3, RangeRecord{}); }},
  });
}

}  // namespace
