// The calibration access of a board: where a board's calibration data and
// hardware ranges are found in its documents. One object per board, made
// with the board's back ends (cal::createCalAccess) and kept for the board's
// lifetime. The objects hold no state; every call reads the board's
// documents and records afresh.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "BoardProp.h"

namespace cal {

// Which list of hardware ranges a range-node lookup walks.
enum HWRangeSource : int {
  // The children of "Variable/RangeDef" of the board property document.
  eHWRRANGEDEF = 1,
  // The children of "Range" below the channel's calibration-method node of
  // the base-board EEPROM document.
  eHWRBASECAL = 2,
};

// The gain factor and the offset (in converter steps once determined) of a
// channel's FPGA scaling; the neutral pair until a source says more.
struct CalGainOffset {
  double gain = 1.0;
  double offset = 0.0;
};

class IfCalAccess {
 public:
  virtual ~IfCalAccess() = default;
  // Determines the channel's gain and offset, writes them to the channel's
  // FPGA scaling registers, then sets the board's own potentiometers.
  virtual int writeCalData(int board, int channel) = 0;
  // The node of the list that covers the channel's needed amplitude
  // (skipping the listed values), else the largest one. 0 with valNode
  // set; 100010 for a bad board, no base EEPROM document, an unknown
  // source, no list or no usable entry. A range entry whose text is not a
  // number throws.
  virtual int getHWRangeNode(int nBoardNo, int nChannelNo, int source, std::vector<float> excluded,
                             _sValNode& valNode) = 0;
  virtual int getHWRangeNode(int nBoardNo, int nChannelNo, int source, _sValNode& valNode) = 0;
  // Node lookups below the given node; an empty node when not found.
  virtual pugi::xml_node getCalMethodNode(int channel, pugi::xml_node node) = 0;
  virtual pugi::xml_node getChannelCalNode(int channel, pugi::xml_node node) = 0;
  virtual pugi::xml_node getRangeCalNode(int channel, pugi::xml_node node) = 0;
  // The FPGA scaling register pair that serves the channel.
  virtual int getScalingChannel(int board, int channel, std::int32_t& out) = 0;
  // Whether the channel measures current through a shunt.
  virtual bool usesShunt(int board, int channel) = 0;
};

// The calibration access every board gets unless its description names a
// family variant.
class CalAccessBase : public IfCalAccess {
 public:
  // The gain and offset of determineCalData (through the object's class)
  // into the registers. A NaN gain or offset writes nothing (100010); a
  // gain too large for the register still writes both registers and
  // answers 121212.
  int writeCalData(int board, int channel) override;
  int getHWRangeNode(int nBoardNo, int nChannelNo, int source, std::vector<float> excluded,
                     _sValNode& valNode) override;
  int getHWRangeNode(int nBoardNo, int nChannelNo, int source, _sValNode& valNode) override;
  // "CalMethod/AI_ADC" below node (the channel is not used).
  pugi::xml_node getCalMethodNode(int channel, pugi::xml_node node) override;
  // "AI<channel>/ADC" below node.
  pugi::xml_node getChannelCalNode(int channel, pugi::xml_node node) override;
  // "Range" below node; empty for an empty node.
  pugi::xml_node getRangeCalNode(int channel, pugi::xml_node node) override;
  // out = channel, 0.
  int getScalingChannel(int board, int channel, std::int32_t& out) override;
  // true.
  bool usesShunt(int board, int channel) override;

  // "CalMethod/AI_ADC[@Tag='t']" below node, t the tag of the channel's
  // "BaseCal/AI<channel>/ADC" below the same node.
  static pugi::xml_node getCalMethodNodeByTag(int channel, pugi::xml_node node);

  // The channel's gain factor and its offset in converter steps, from the
  // three calibration sources, the amplifier range, the input offset, the
  // offset compensation and the family's extra scaling. `out` is written
  // only on success; 100010 for a channel without a calibrated ADC range
  // or an amplifier range (also a NaN one).
  virtual int determineCalData(int board, int channel, CalGainOffset& out);

  // The three sources; each presets `out` to the neutral pair. Offsets in
  // thousandths of a volt.
  // The base-board calibration at the channel's calibrated range and the
  // board's ADC rate (clamped to the calibrated rates, with a warning,
  // when it lies outside them).
  int getBaseBoardCal(int board, int channel, CalGainOffset& out);
  // The connector-panel offset that fits the channel's properties; the
  // gain stays 1.
  int getConCal(int board, int channel, CalGainOffset& out);
  // The self-calibration of the channel's hardware range; 100010 without
  // a self-calibration document, 0 for missing entries.
  int getBaseBoardSelfCal(int board, int channel, CalGainOffset& out);

  // The family's extra scaling of the channel (SpecialGain, SpecialOffset).
  static int getChannelCalGainOffset(const BOARD_PROP& record, int channel, CalGainOffset& out);
};

// The access the board's "BoardSetup/BaseBoard/CalAccessType" names
// (compared without regard to case); the base access for any other name or
// none. Never empty.
std::shared_ptr<IfCalAccess> createCalAccess(int board);

// Enters createCalAccess into the board back ends' calibration-access slot,
// for every board.
void registerCalAccessBackend();

}  // namespace cal
