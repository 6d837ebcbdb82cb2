#include "FrontEnd43xx.h"

#include <iterator>
#include <limits>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "CalAccess.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

HWRangeNodes hwRangeNodes(int board, int channel, cal::IfCalAccess* access, std::vector<float> excluded) {
  HWRangeNodes none;
  if (!access) return none;
  _sValNode first{-1, std::numeric_limits<float>::quiet_NaN()};
  _sValNode second = first;
  // Without exclusions the short lookup, which a family's access may answer
  // itself (a fixed range in one of its ADC modes).
  const auto lookup = [&](int source, _sValNode& node) {
    return excluded.empty() ? access->getHWRangeNode(board, channel, source, node)
                            : access->getHWRangeNode(board, channel, source, excluded, node);
  };
  if (lookup(cal::eHWRRANGEDEF, first) != 0 || lookup(cal::eHWRBASECAL, second) != 0) return none;
  return {{first.index, first.value}, {second.index, second.value}};
}

HWRangeNodes hwRangeNodes43xx(int board, int channel, cal::IfCalAccess* access, bool acCoupled) {
  return hwRangeNodes(board, channel, access, acCoupled ? std::vector<float>{0.1f} : std::vector<float>{});
}

int fillRange(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::fillRange", board,
                                           channel);
  struct RangeBits {
    bool b14, b13, b12, b7, b6;
  };
  static constexpr RangeBits kRanges[] = {
      {false, true, false, true, false}, {false, true, false, false, true}, {false, true, true, true, true},
      {false, true, true, true, false},  {false, true, true, false, true},  {true, false, true, false, false},
  };
  RangeBits bits{false, false, false, true, false};
  int result = 0;
  if (record.Used == 1) {
    const int id = record.RangeDefNode.Index;
    bits = kRanges[0];
    if (id >= 0 && id < static_cast<int>(std::size(kRanges)))
      bits = kRanges[id];
    else
      result = korva_trace::logResult(trace, ERROR_AI_RANGE_NOT_VALID);
  }
  image[14] = bits.b14;
  image[13] = bits.b13;
  image[12] = bits.b12;
  image[7] = bits.b7;
  image[6] = bits.b6;
  return result;
}

}  // namespace paramupdateai
