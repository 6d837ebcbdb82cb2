// The converter settings the board description gives per sample-rate range.
#pragma once
#include "PropertyValue.h"

// The first "ADCFeatures" entry whose rate is not below the requested one,
// with its attributes; an empty entry when there is none.
Prop::IDElement getADCFeaturesNode(int nBoardNo, float rate);
