// The calibration access of the 67xx AO boards ("Cal_67XX_AO"). Each
// output channel has two output paths, the high-speed DAC and the
// high-resolution codec, calibrated apart: every calibration node of a
// channel carries the tag of the path its "OutputMode" selects, and its
// range records the tag of the kind of its range unit.
#pragma once
#include <pugixml.hpp>
#include <string>

#include "CalAccess.h"

namespace cal {

class CalAccess_67xxAO final : public CalAccessBase {
 public:
  explicit CalAccess_67xxAO(int board) : board_(board) {}

  // "HighResolution" for OutputMode 1, "HighSpeed" for any other value.
  static std::string getOutputModeTag(int board, int channel);

  // "CalMethod/AI_ADC[@Tag='<path tag>']" below node.
  pugi::xml_node getCalMethodNode(int channel, pugi::xml_node node) override;
  // "AI<channel>/ADC[@Tag='<path tag>']" below node.
  pugi::xml_node getChannelCalNode(int channel, pugi::xml_node node) override;
  // "Range[@Tag='Voltage']", "[@Tag='Current']" or "[@Tag='V']" below
  // node by the kind of the channel's range unit; empty for an empty node.
  pugi::xml_node getRangeCalNode(int channel, pugi::xml_node node) override;

  // gain = Kc * G / k and the offset in DAC codes, k the ratio of the
  // hardware range to the half span. 100010 (out untouched) for a channel
  // without hardware range or with an empty span; a failing base-board or
  // connector calibration is answered as it failed.
  int determineCalData(int board, int channel, CalGainOffset& out) override;

 private:
  int board_;
};

}  // namespace cal
