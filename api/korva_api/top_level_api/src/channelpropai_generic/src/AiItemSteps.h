// Steps the AI item record setters share: the address check, the property
// of the channel's current mode and the check-and-store of an enumerated
// item.
#pragma once

#include <cstdint>

#include "BoardProp.h"
#include "signatures/ChannelEepromSignatures.h"

// One enumerated (or counted) item of the record.
struct AiEnumItem {
  const char* keyword;
  uint32_t BOARD_AI_CHANNEL_PROP::*field;
  int notUsed;                // answered when the field holds 0x7FFFFC00
  int notValid;               // answered for a value the definition does not list
  const char* missingText;    // the log text of a missing definition
  bool storeUnchanged;        // raise UpdateNeeded and store also for the stored value
  bool refreshDelayOnChange;  // refresh the effective delay compensation after a change
};

// Address check, not used, the definition (missing: the log text and
// 100010), the listed value stored; 0.
int setAiEnumItem(korva_trace::AiChannelSetterTrace& trace, int board, int channel, uint32_t requested,
                  const AiEnumItem& item);
