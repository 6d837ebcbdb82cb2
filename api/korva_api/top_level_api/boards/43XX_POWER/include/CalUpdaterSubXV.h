// The calibration updater of a voltage SUB module (template 57, any
// amplifier type but 13): the scaling words of its four ranges
// (0x380 + 8 * i, 0x384 + 8 * i), the limit pairs between neighbouring
// ranges (0x360/0x364, 0x370/0x374, 0x378/0x37C) and the small-range sample
// count (0x358) in the module's configuration registers behind the channel
// select (0x350); the channel's own FPGA scaling becomes unity. Built for
// one calibration of one channel.
#pragma once
#include <pugixml.hpp>
#include <vector>

#include "BoardProp.h"
#include "SubModuleCalData.h"

namespace cal::sub_xv {

class CalUpdaterSubXV {
 public:
  CalUpdaterSubXV(int board, int channel, const BOARD_AI_CHANNEL_PROP& record)
      : m_board(board), m_channel(channel), m_ai_prop(record) {}

  // Channel 0..7 only (100010); selects it in 0x350 (100010 when that
  // fails; nothing else written); a module without four readable ranges
  // answers 100010. Then scaling, limits and the sample count, each run
  // whatever the one before answered, results merged; an unset sample
  // count answers 100010 and leaves 0x358 alone.
  int update(const pugi::xml_node& templateNode);
  std::vector<RangeCalData> calculateRawGainOfset(const pugi::xml_node& templateNode);
  // 100007 for a range gain below 2^-23 in magnitude, one whose inverse in
  // 2^-19 units leaves the int range, or no number; 100010 for a negative
  // one: nothing of the step written.
  int updateRangeScaling(const std::vector<RangeCalData>& lines);
  // 100007 when a range's ADC span or gain is below 2^-23 in magnitude; the
  // pairs before it stay written.
  int updateRangeLimits(const std::vector<RangeCalData>& lines);

 private:
  int m_board;
  int m_channel;
  BOARD_AI_CHANNEL_PROP m_ai_prop;
};

}  // namespace cal::sub_xv
