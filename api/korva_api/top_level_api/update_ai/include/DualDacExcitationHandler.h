// Excitation circuits with one DAC for the voltage and one for the
// current: both codes from one request, the other quantity through the
// family's conversion.
#pragma once
#include <functional>

#include "ExcitationCalculator.h"

namespace paramupdateai {

class DualDacExcitationHandler {
 public:
  // Takes the request and writes the other quantity into the out value;
  // answers a result code.
  using Conversion = std::function<int(const VALUEUNIT& in, VALUEUNIT& out)>;

  DualDacExcitationHandler(Conversion currentToVoltage, Conversion voltageToCurrent);

  // The channel's stored excitation; a and the voltage DAC, b the current
  // DAC. 100010 for an excitation not supported or of another kind.
  int GetExcitationDACValues(int boardno, int channelno, ExcVals& dac_a, ExcVals& dac_b, int& TableTag_a,
                             int& TableTag_b) const;
  int GetExcitationDACValues_Volt(int boardno, int channelno, const VALUEUNIT& excvu, bool current_given,
                                  ExcVals& dacout_a, ExcVals& dacout_b, int& TableTag_a, int& TableTag_b) const;
  int GetExcitationDACValues_Current(int boardno, int channelno, const VALUEUNIT& excvu, bool voltage_given,
                                     ExcVals& dacout_a, ExcVals& dacout_b, int& TableTag_a, int& TableTag_b) const;

 private:
  static int requestThenOther(const ExcitationCalculator& own, const Conversion& conversion, int boardno, int channelno,
                              const VALUEUNIT& excvu, bool otherGiven, ExcVals& ownOut, int& ownTag,
                              const std::function<int(const VALUEUNIT&)>& other);

  Conversion currentToVoltage_;
  Conversion voltageToCurrent_;
  ExcitationCalculator voltage_;
  ExcitationCalculator current_;
};

}  // namespace paramupdateai
