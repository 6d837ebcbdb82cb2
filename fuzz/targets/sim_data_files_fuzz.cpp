// Fuzzes the simulation data files line by line: CAN frame lines, NMEA
// sentences with their time steps, and timed UART lines; and a whole UART
// data file read and played as the simulated UART plays it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "CanFrameText.h"
#include "FuzzFields.h"
#include "SimDataFiles.h"
#include "board_sim/UartReplay.h"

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

  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  BoardSimulationInfo info;
  readUartData(file, info, "fuzz.nmea");
  sim::rewindUartData(info);
  std::uint64_t frames = 0;
  for (std::uint64_t elapsedUs : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{2000000}, ~std::uint64_t{0}})
    sim::playUartData(info, elapsedUs, [&](const std::string& bytes, std::uint64_t dueUs, std::uint64_t stampUs) {
      for (std::size_t i = 0; i < bytes.size(); ++i)
        frames += sim::uartRawFrame(static_cast<std::uint8_t>(bytes[i]), dueUs + i, stampUs).word1 != 0;
      return frames % 7 != 0;  // a ring that is full now and then
    });
  return 0;
}
