// The IIR parameters of an AI channel: its stored setting and the rate the
// board's clock path reached.
#include <algorithm>

#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "IirFilterDesign.h"
#include "KorvaBoardMgr.h"
#include "ValueText.h"

namespace korva_iir {
namespace {

// The stored value is a float, so the marker gets the same float conversion before the exact
// comparison; a marker too wide for a float would otherwise fail to match.
bool isMarker(float v, std::uint32_t marker) { return v == static_cast<float>(marker); }

}  // namespace

int makeIIRFilterParams(int board, const IIRFilterSetting& setting, IIRFilterParams& out) {
  out.enabled = false;
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  const double recordRate = record ? record->SampleRateInfo[0].SampleRate : 0.0;
  double rate = getBoardMgr().part<BoardRings>(board)->getRealSampleRate(0);
  // A clock path rate of zero or below counts as not known, and the rate in the board record
  // stands in for it.
  if (rate <= 0.0) rate = recordRate;
  out.samplingrate = rate;
  out.order = setting.order;
  out.type = setting.type == 1 || setting.type == 2 ? setting.type : 0;
  const float v = setting.value;
  out.enabled = true;
  // The markers are tested before the numeric comparison below, so a marker is not taken for a
  // frequency. Bypassing leaves out.freq as the caller set it.
  if (isMarker(v, PROP_MARKER_OTHER) || isMarker(v, PROP_MARKER_NOT_SUPPORTED) || rate <= 0.0 || v <= 0.0f) {
    out.bypass = true;
  } else if (isMarker(v, PROP_MARKER_AUTO)) {
    out.bypass = false;
    out.freq.f_low = std::min(rate, recordRate) * 0.3;
  } else if (v >= rate * static_cast<double>(0.3f)) {
    // The limit is 0.3f widened to double, slightly above 0.3: at a rate of 100000 a setting of
    // 30000 is still filtered, while 30001 is bypassed.
    out.bypass = true;
  } else {
    out.bypass = false;
    out.freq.f_low = v;
  }
  return 0;
}

}  // namespace korva_iir
