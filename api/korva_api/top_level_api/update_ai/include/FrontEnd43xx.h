// What the 43xx ACC and 43XX_MULTI channel front ends share beside their
// filters: the hardware range nodes a channel's range selects (which the
// other AI families look up the same way) and the range relays of its
// TCA6424.
#pragma once
#include <bitset>
#include <vector>

#include "BoardProp.h"

namespace cal {
class IfCalAccess;
}

namespace paramupdateai {

struct HWRangeNodes {
  BOARD_CAL_SELECTION rangeDef;
  BOARD_CAL_SELECTION baseCal;
};

// The range-definition and base-calibration nodes of the channel's range
// (the described range list, then the calibrated one), the ranges of
// `excluded` not offered. Both left unset ({-1, NaN}) without an access or
// when either lookup fails. Every AI family's range selection uses it.
HWRangeNodes hwRangeNodes(int board, int channel, cal::IfCalAccess* access, std::vector<float> excluded = {});

// The 43xx form: behind the AC coupling the smallest range (0.1) is not
// offered.
HWRangeNodes hwRangeNodes43xx(int board, int channel, cal::IfCalAccess* access, bool acCoupled);

// The range relays, TCA6424 bits 14, 13, 12, 7 and 6, by the channel's
// first hardware range; an unused channel rests on bit 7 alone. A range
// index the table does not hold takes the first range and answers
// ERROR_AI_RANGE_NOT_VALID.
int fillRange(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image);

}  // namespace paramupdateai
