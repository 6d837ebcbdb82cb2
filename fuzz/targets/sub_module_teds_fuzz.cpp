// Fuzzes the SUB module TEDS data the 43xx POWER calibration reads: a
// template node of a board's AI TEDS extension document (its amplifier type
// and the calibration points of its ranges), as a module's memory or a host
// may put them there, and the register words made from them.
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "CalAccess_43xxPower.h"
#include "CalUpdaterSubCT.h"
#include "SubModuleCalData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  if (!document.load_buffer(data, size)) return 0;
  const pugi::xml_node templ = document.document_element();
  (void)cal::CalAccess_43xxPower::readAmplifierType(templ);
  for (const int ranges : {2, 4}) {
    try {
      for (const cal::RangeCalData& line : cal::readSubRangeLines(templ, ranges, 0.25)) {
        const auto step = static_cast<float>(line.cal_val_table.adc_max_val - line.cal_val_table.adc_min_val);
        (void)cal::subOffsetWord(line.amp_parameters.offset, step);
        int error = 0;
        (void)cal::sub_ct::CalRegisterValues::calc_gain_register(error, 1.0 / line.amp_parameters.gain);
      }
    } catch (const boost::bad_lexical_cast&) {
      // a value that is no number leaves the calibration
    }
  }
  return 0;
}
