// What both 5212 MULTI AI channel updaters share, by the board index they
// serve. Here: the voltage the excitation current drops over the lines of
// a three-wire input, which the updaters take as the channel's special
// offset. Each channel may carry a table of line resistances over
// excitation currents in the base EEPROM and one in the self-calibration
// EEPROM; each is interpolated at the channel's excitation current and the
// two results add up.
#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>

#include "AdcReset.h"
#include "ValueUnit.h"

namespace paramupdateai {

// Excitation current (mA) to line voltage (mV); a current that comes twice
// keeps its first entry.
using lineResTable = std::map<double, double>;

// "BaseCal/AI<n>/ThreeWireLineRes" and "SelfCal/AI<n>/ThreeWireLineRes".
std::string makeLineResBaseCalPath(int channel);
std::string makeLineResSelfCalPath(int channel);
// For every child of `points` whose name begins with "ID", the number of
// its text and that of the child of `values` its name selects: pairs
// (point, value), the first of an equal point kept. Children without a
// counterpart or with a text that is no number are left out. Always 0.
int readLineResPairs(const pugi::xml_node& points, const pugi::xml_node& values, std::map<double, double>& pairs);

class ChannelUpdateAI_5212_MULTI_common : public virtual korva5212_multi_common {
 public:
  explicit ChannelUpdateAI_5212_MULTI_common(int board) : m_boardno(board) {}
  virtual ~ChannelUpdateAI_5212_MULTI_common() = default;

  // The line voltage (mV) at the channel's excitation current: the sum of
  // both tables' values; 0 for an excitation that is no current or not
  // used, or a channel without tables. Throws "Singleton not instantiated"
  // without a board manager.
  float GetLineResValue(int channel);
  // One table's value (mV) at `excitation` below the document's root: the
  // line through the two neighbouring points, extended beyond the outer
  // ones; 0 mV for a table of fewer than two points or an excitation that
  // is no current.
  VALUEUNIT GetLineResBaseCalValue(int channel_no, const VALUEUNIT& excitation, const pugi::xml_node& root);
  VALUEUNIT GetLineResSelfCalValue(int channel_no, const VALUEUNIT& excitation, const pugi::xml_node& root);
  // The base table: the currents of "CalMethod/ThreeWireLineRes" with the
  // channel's resistances (Ohm) at them, as current x resistance. Always 0.
  int GetLineResBaseCalTable(int channel, const pugi::xml_node& root, lineResTable& table);
  // The self-calibration table: each "ID" child's resistance at the
  // current its "Excitation" and "ExcitationUnit" give (in mA). Always 0.
  int GetLineResSelfCalTable(int channel, const pugi::xml_node& root, lineResTable& table);

 protected:
  int m_boardno;

 private:
  using TableBuilder = int (ChannelUpdateAI_5212_MULTI_common::*)(int, const pugi::xml_node&, lineResTable&);
  // The table `build` makes, interpolated at the excitation.
  VALUEUNIT valueOfTable(TableBuilder build, int channel, const VALUEUNIT& excitation, const pugi::xml_node& root);
};

}  // namespace paramupdateai
