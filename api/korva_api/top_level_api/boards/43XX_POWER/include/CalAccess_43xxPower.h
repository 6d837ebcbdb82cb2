// The calibration access of the 43xx POWER boards of both generations and
// of the SUB boards ("Cal_43XX_POWER"). A channel that carries a SUB module
// is calibrated from the module's TEDS data in the board's AI TEDS
// extension document: templates 55 and 56 (one range) combine the module's
// line with the channel's own scaling, template 57 hands the channel to the
// current-transducer or the voltage module updater. A channel in ADC mode
// 1 has the fixed hardware range {0, 10 V}; each channel's calibration
// method is the one its ADC tag names.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "CalAccess.h"

namespace cal {

class CalAccess_43xxPower final : public CalAccessBase {
 public:
  CalAccess_43xxPower() = default;
  explicit CalAccess_43xxPower(int) {}

  // 100010 for a board outside 0..128 or a channel beyond the board's AI
  // channels; the module's templates in the order 55, 56, 57, else the
  // base's calibration.
  int writeCalData(int board, int channel) override;
  using CalAccessBase::getHWRangeNode;
  // {0, 10.0} for a channel in ADC mode 1, whatever the source.
  int getHWRangeNode(int nBoardNo, int nChannelNo, int source, _sValNode& valNode) override;
  // "CalMethod/AI_ADC" of the channel's tag.
  pugi::xml_node getCalMethodNode(int channel, pugi::xml_node node) override;
  // False for a current-transducer module (template 57, amplifier type 13):
  // its current ranges need no shunt.
  bool usesShunt(int board, int channel) override;

  // A module of one range (template 55 or 56): its line, the channel's own
  // gain and offset, into the channel's FPGA scaling. 200010 when one of
  // the four ADC values is missing; 100007 for a line or channel gain of 0
  // (equal ADC or displayed values): nothing written then, nor after a gain
  // the register cannot hold.
  int writeCalDataSubGeneric(int board, int channel, const pugi::xml_node& templateNode);
  // "Property[@Name='AmplifierType']" below the node as a decimal int (sign
  // allowed); -1 when absent, empty or no whole int.
  static int readAmplifierType(const pugi::xml_node& templateNode);
};

}  // namespace cal
