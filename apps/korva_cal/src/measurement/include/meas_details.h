// How a measurement is taken: the measured board's ring geometry, the
// sample width, the block and averaging settings the protocol changes, and
// the board's property document. The reader that refreshes it from the
// device library belongs to the measurement set-up.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace korva_cal {

struct MeasDetails {
  std::int32_t totalMemSize = 0;
  std::int32_t scanSize = 0;
  std::int64_t startPointer = 0;
  std::int64_t endPointer = 0;
  std::int32_t blockSize = 100;
  std::int32_t blockCount = 64;
  // The board whose ring the fields above describe, -1 while none was
  // read whole.
  std::int32_t ringBoard = -1;
  std::int32_t backlogLimit = 1000;
  std::int32_t option = 1;
  std::int32_t filterPoints = 2;
  double filterTrigger = 0.0;
  std::int32_t sampleBytes = 4;
  std::int32_t avgBlockCount = 1;
  bool restarted = false;
  // Channels whose first difference pair / trigger pair was taken since
  // the last start.
  std::vector<std::string> firstTaken;
  std::vector<std::string> triggered;
  pugi::xml_document boardProperties;
};

}  // namespace korva_cal
