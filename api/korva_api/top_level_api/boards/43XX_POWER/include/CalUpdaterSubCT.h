// The calibration updater of a current-transducer SUB module (template 57,
// amplifier type 13): of the module's two ranges the one that covers the
// channel's amplifier range gives the channel's FPGA scaling (BAR1
// 0x100/0x104 + 8 * channel). Built for one calibration of one channel.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "BoardProp.h"
#include "SubModuleCalData.h"

namespace cal::sub_ct {

struct CalRegisterValues {
  std::uint32_t gain_register = 0;
  std::uint32_t offset_register = 0;

  // Bits 0..23 the gain times 524287 after halving it below 30, bits 24..31
  // the halvings. A gain that needs 15 halvings (or no number) and a
  // negative gain set `error` to 100010; the answer is then no word to
  // write.
  static std::uint32_t calc_gain_register(int& error, double gain);
};

class CalUpdaterSubCT {
 public:
  // `offsetCompensation`: the channel's offset compensation in its range
  // unit, or 0.
  CalUpdaterSubCT(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, double offsetCompensation)
      : m_board(board), m_channel(channel), m_ai_prop(record), m_offset_compensation(offsetCompensation) {}

  // Channel 0..7 only; selects it in 0x350, then writes the scaling of the
  // matching range. 100010 for another channel, a failed select or write,
  // a module without two readable ranges, no matching range or a gain the
  // register cannot hold (nothing written).
  int update(const pugi::xml_node& templateNode);
  std::vector<RangeCalData> calculateRawGainOffset(const pugi::xml_node& templateNode);
  // Of exactly two lines, the last whose displayed maximum reaches the
  // amplifier range plus the offset compensation.
  int updateRangeCalData(const std::vector<RangeCalData>& lines);

 private:
  int m_board;
  int m_channel;
  BOARD_AI_CHANNEL_PROP m_ai_prop;
  double m_offset_compensation;
};

}  // namespace cal::sub_ct
