// Small range rules that several AI items share: the unit an excitation is
// expressed in for a range unit, the default output amplitude and offset of
// a mode, and which sensor adapter fits which adapter mode. No state, no
// hardware.
#pragma once

#include <cstdint>

#include "Property.h"
#include "ValueUnit.h"

// "mA" (0x21003) for a range in Ohm or mV/mA, "V" (0x10000) for one in
// mV/V, 0xFFFFFFFF for every other kind.
inline constexpr uint32_t kNoExcitationUnit = 0xFFFFFFFFu;
uint32_t excitationUnitForRangeUnit(uint32_t rangeUnit);

// The defaults of the mode's first "Amplitude..." and first "Offset..."
// entries (names compared without regard to case) whose "Unit" names
// unit: {amplitude, unit} and {offset, unit}. When either entry is missing
// or its "Default" names none of its values, both are the not-used value
// {2147482624.0, 0xFFFF0001}.
struct AmplitudeOffset {
  VALUEUNIT amplitude;
  VALUEUNIT offset;
};
AmplitudeOffset getDefaultAmplitudeOffset(const Prop::PropertyMap& mode, uint32_t unit);

// Whether the sensor adapter type (as the channel's adapter data reports
// it) is the one the sensor-adapter mode is made for.
bool adapterTypeMatchesMode(uint32_t mode, int32_t adapterType);
