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

class IfCalAccess {
 public:
  virtual ~IfCalAccess() = default;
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
};

// The access the board's "BoardSetup/BaseBoard/CalAccessType" names
// (compared without regard to case); the base access for any other name or
// none. Never empty.
std::shared_ptr<IfCalAccess> createCalAccess(int board);

// Enters createCalAccess into the board back ends' calibration-access slot,
// for every board.
void registerCalAccessBackend();

}  // namespace cal
