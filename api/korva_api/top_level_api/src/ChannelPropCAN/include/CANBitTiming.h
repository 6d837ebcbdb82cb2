// One CAN bit-timing parameter set and its text form, the element
// <CANBitTimingParameters SamplePoint="87.50" BTL="16" TSeg1="13" TSeg2="2"/>
// (with "Prescaler" last when it is written). The board property document
// lists the allowed sets of a port in this form, and hosts read and set the
// current nominal and data-phase timing of a port with it.
#pragma once

#include <cstdint>
#include <string>

struct CANBitTiming {
  float SamplePoint = 0.0f;  // fraction of the bit time: 0.875 for 87.5 %
  int32_t Prescaler = 0;
  int32_t BTL = 0;
  int32_t TSeg1 = 0;
  int32_t TSeg2 = 0;
};

// The declaration <?xml version="1.0"?> followed by the element, without
// line breaks; the sample point in percent with two decimals.
std::string formatCANBitTimingXML(const CANBitTiming& timing, bool withPrescaler);

// True when text holds a top-level "CANBitTimingParameters" element with a
// complete parameter set; only then is timing written. The sample point is
// kept in steps of 0.1 %; a missing "Prescaler" gives 0.
bool parseCANBitTimingXML(const char* text, CANBitTiming& timing);
