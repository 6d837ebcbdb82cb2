// Fuzzes the simulation data files line by line: CAN frame lines, NMEA
// sentences with their time steps, and timed UART lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CanFrameText.h"
#include "FuzzFields.h"
#include "SimDataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = korva_fuzz::fuzzLines(data, size);
  std::vector<std::string> sentences;
  std::vector<TimedUartRecord> records;
  for (const std::string& line : lines) {
    SIMULATION_CAN_FRAME frame;
    sim::parseCan(frame, line);
    uint64_t key = 0;
    getNmeaTimeOfDay(line, key, 1000.0);
    if (line.find('$') == 0) {
      sentences.push_back(line);
    } else if (line.find('$') != std::string::npos) {
      parseTimedUartLine(line, records);
    }
  }
  for (bool dropInvalid : {true, false}) {
    auto groups = groupNmeaSentencesByTime(sentences, dropInvalid, 1000.0);
    shiftTimeKeys(groups, size);
  }
  splitTimedUartRecords(records, kMaxTimedUartRecordLength);
  return 0;
}
