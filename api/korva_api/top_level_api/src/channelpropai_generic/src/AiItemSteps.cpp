// Steps the AI item record setters share.
#include "AiItemSteps.h"

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropSupport.h"

int setAiEnumItem(korva_trace::AiChannelSetterTrace& trace, int board, int channel, uint32_t requested,
                  const AiEnumItem& item) {
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  uint32_t& stored = aiChannelRecord(board, channel).*item.field;
  if (stored == kMarkerParamNotUsed) return item.notUsed;
  const Prop::Property* property = findModeProperty(board, channel, item.keyword);
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", item.missingText);
    return ERR_INTERNAL_ERROR;
  }
  if (Prop::indexOf(property->values, Prop::ValueVariant(requested)) < 0) return item.notValid;
  const bool changed = stored != requested;
  if (changed || item.storeUnchanged) {
    aiUpdateEntry(board, channel).UpdateNeeded = 1;
    stored = requested;
  }
  if (changed && item.refreshDelayOnChange) refreshEffectiveDelayCompensation(board, channel);
  return ERR_NONE;
}
