// The process-wide system simulator.
#pragma once
#include "system_sim/KorvaSystemSim.h"
#include "uni/singleton.h"

namespace sim {

// Throws std::runtime_error "Singleton not instantiated" when there is none.
inline KorvaSystemSim& systemSimulator() { return uni::Singleton<KorvaSystemSim>::getInstance(); }

}  // namespace sim
