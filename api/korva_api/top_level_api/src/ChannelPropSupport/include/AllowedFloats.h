// The span of a property's allowed float values (markers left out).
#pragma once

#include "Property.h"

// The value kept within the span; unchanged when the list holds none.
float clampToAllowedFloats(float value, const Prop::Property& rProp);
// Whether the list holds a float value other than a marker.
bool listsAllowedFloat(const Prop::Property& rProp);
