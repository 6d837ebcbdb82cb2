// What the two SUB module calibration updaters share: the straight lines of
// a module's ranges from its TEDS data (template 57), the 24-bit offset
// word of a line, and the channel select of the SUB configuration window
// (BAR1 0x350), behind which the module's configuration registers address
// the channel written there.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace cal {

// displayed = gain * adc + offset.
struct SubAmpParameters {
  double gain = 1.0;
  double offset = 0.0;
};

// The two calibration points of a range.
struct SubCalValTable {
  double adc_min_val = 0.0;
  double adc_max_val = 0.0;
  double disp_min_val = 0.0;
  double disp_max_val = 0.0;
};

struct RangeCalData {
  SubAmpParameters amp_parameters;
  SubCalValTable cal_val_table;
};

// The ADC and displayed values of one range as the TEDS data hold them.
struct AdcLimits {
  double adcMin = 0.0;
  double adcMax = 0.0;
  double displayedMin = 0.0;
  double displayedMax = 0.0;
};

// The text of "Property[@Name='<name>']" below a template node, trailing
// white space removed, as a double; false when there is no such property.
// A text that is not a whole number throws boost::bad_lexical_cast.
bool readModuleValue(const pugi::xml_node& node, const std::string& name, double& value);

// The four properties of range `index` below a template-57 node
// ("AdcMinValue<index>", "AdcMaxValue<index>", "AdcDisplayedMinValue<index>",
// "AdcDisplayedMaxValue<index>"). A missing property throws
// std::runtime_error "Malformed TEDS data"; a text that is not a whole
// number throws boost::bad_lexical_cast, which no updater catches.
AdcLimits readSubAdcLimits(const pugi::xml_node& node, int index);

// The lines of ranges 0 .. count - 1, the displayed values shifted by
// `displayedShift`. Empty when a range lacks a property or has equal ADC
// values (100007, logged): the updaters then answer 100010.
std::vector<RangeCalData> readSubRangeLines(const pugi::xml_node& node, int count, double displayedShift);

// The 24-bit two's complement word of -offset in steps of `stepMicro`
// millionths (the integer part), saturated at 0x7FFFFF and 0x800000 as the
// FPGA scaling offset is; 0 for a result that is no number.
std::uint32_t subOffsetWord(double offset, float stepMicro);

// Selects the channel in 0x350 unless it is selected already: 0, or 100010
// when the write fails.
int selectSubChannel(int board, int channel);

// The write of one BAR1 register: 0, or 100010 when it fails.
int writeSubRegister(int board, std::uint32_t offset, std::uint32_t value);

}  // namespace cal
