// Excitation DAC codes: the code for a requested excitation, interpolated
// between the calibration points of the board's base EEPROM document, for
// one excitation quantity; and the small helpers of the AI updaters that
// read node settings and replace a byte of a word.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ValueUnit.h"

namespace paramupdateai {

struct ExcVals {
  VALUEUNIT excitation{0.0f, 0xFFFF0000u};
  std::uint32_t dac = 0;
};

struct CalPoint {
  std::int32_t id = -1;
  float value = 0.0f;
};

class ExcitationCalculator {
 public:
  ExcitationCalculator(std::uint32_t unit, std::string calMethodNode, std::string calName);

  // The code for `excvu` into `dac` ({excvu, code}) and the table's tag
  // into `TagTarget`. 100010 when no table serves the request, the channel
  // has no codes for it, or the code lies outside 0..0xFFFFFFFF (`dac`
  // untouched). Point, range or code texts that are no number throw.
  int calculateDac(int boardno, int channelno, const VALUEUNIT& excvu, ExcVals& dac, int& TagTarget) const;
  // The table serving `excvu` and its two points bracketing the request:
  // {point value, unit} and the channel's DAC code of each.
  int getExcitationCalData(int boardno, int channelno, const VALUEUNIT& excvu, ExcVals& upperExc, ExcVals& lowerExc,
                           int& TagTarget) const;
  // The two points of a table (in descending order) around `val`: the ones
  // bracketing it, else the two at the end it lies beyond; 100010 unless
  // two points were found.
  static int getCalValWindow(const pugi::xml_node& basenode, float val, std::vector<CalPoint>& window);

  std::uint32_t unit() const { return unit_; }

 private:
  std::uint32_t unit_;
  std::string calMethodNode_;
  std::string calName_;
};

// The "AmplifierType" property below the node as a decimal integer; -1
// when missing, empty or no 32-bit integer.
int getAmplifierType(const pugi::xml_node& node);
// "AI<channel>/PortIOROMCodeRaw" below the node decoded from hexadecimal;
// empty when missing; throws for text that is no even count of hex digits.
std::vector<std::uint8_t> readPortIOROMCodeRaw(const pugi::xml_node& node, std::uint8_t channel);
// The word with byte `index` (0 the lowest, 0..3) replaced; any other
// index leaves the word unchanged.
std::uint32_t insertByte(std::uint32_t word, unsigned index, std::uint8_t byte);

}  // namespace paramupdateai
