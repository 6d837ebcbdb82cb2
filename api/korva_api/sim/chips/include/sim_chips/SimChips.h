// Every chip model of the simulated I2C buses, for the code that builds a
// board's bus layout.
#pragma once
#include "sim_chips/Ad5245.h"             // IWYU pragma: export
#include "sim_chips/Ad56x7.h"             // IWYU pragma: export
#include "sim_chips/Ak4452.h"             // IWYU pragma: export
#include "sim_chips/Cy22150.h"            // IWYU pragma: export
#include "sim_chips/Dac7678.h"            // IWYU pragma: export
#include "sim_chips/Ds2482.h"             // IWYU pragma: export
#include "sim_chips/Eeprom24LC.h"         // IWYU pragma: export
#include "sim_chips/IoExpanders.h"        // IWYU pragma: export
#include "sim_chips/LimitMonitor.h"       // IWYU pragma: export
#include "sim_chips/Lm73.h"               // IWYU pragma: export
#include "sim_chips/Mcp4725.h"            // IWYU pragma: export
#include "sim_chips/OneWireLineSwitch.h"  // IWYU pragma: export
#include "sim_chips/OneWireSlaves.h"      // IWYU pragma: export
#include "sim_chips/Pca9546.h"            // IWYU pragma: export
#include "sim_chips/Tmp112.h"             // IWYU pragma: export
#include "sim_chips/Tpl0401.h"            // IWYU pragma: export
