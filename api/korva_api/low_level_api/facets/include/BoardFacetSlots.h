// The slots of a board's facets, one per facet type. Only the facets'
// headers include this list, so a new slot rebuilds only their users.
#pragma once
#include <cstddef>

#include "BoardFacets.h"

enum class BoardFacetSlot : std::size_t {
  E2Prom,                 // EEPROM documents, manager, statistics (e2prom/facet)
  Calibration,            // the selected calibration nodes (cal/facet)
  Teds,                   // TEDS chain selectors and extension data (teds/facet)
  HardwareTest,           // self-test and hardware-test results (hwtest/facet)
  BackgroundMeasurement,  // background measurement record (board_commands/background/facet)
  Count,
};

static_assert(static_cast<std::size_t>(BoardFacetSlot::Count) <= kBoardFacetCapacity,
              "raise kBoardFacetCapacity in BoardFacets.h");
