// The AI channel's property nodes: the ID numbers under which the board
// description lists a channel's bridge resistance, filter values and shunt
// resistance (the codes the families write into the hardware) and one
// number of the board's documents. The channel's base calibration node
// (findChannelAINodeBase) belongs to the calibration (ChannelBaseCalNode.h).
#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "ValueUnit.h"

namespace paramupdateai {

// The answer of a lookup: the n of the matching "ID<n>" element (-1 when
// none matched) and its value.
struct XMLNodeMatch {
  std::int32_t id = -1;
  float value = std::numeric_limits<float>::quiet_NaN();
};

// 0 with `out` filled; 100010 for a board outside 0..128, a channel outside
// the record or no element with the channel's value; 100008 when the
// description lacks the list; 100007 without `out`.
int GetBridgeResNode(int board, int channel, XMLNodeMatch* out);
int GetHPFFilterNode(int board, int channel, XMLNodeMatch* out);
int GetLPFFilterNode(int board, int channel, XMLNodeMatch* out);
int GetShuntResNode(int board, int channel, XMLNodeMatch* out);
// The "Variable/BridgeRes" element of `value` converted to ohm (0 for a
// value of another quantity kind).
int GetBridgeResNodeForValue(int board, const VALUEUNIT& value, XMLNodeMatch* out);

inline constexpr int kCalDocumentBaseE2Prom = 1;
inline constexpr int kCalDocumentProperties = 3;

// One number at `path` below the document element of the base EEPROM
// document (kind 1) or the board property document (kind 3). 0 with `out`
// set; 100008 for another kind, a missing document or no node (`out`
// untouched); 100010 when the text is no number (`out` 0).
int readCalValue(int board, const std::string& path, int kind, double& out);

}  // namespace paramupdateai
