// The CAN and UART data files of simulated boards: CAN frames one per line,
// NMEA sentences grouped into time steps, and timed UART records
// "<time stamp> <reception time> <text>" in microseconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "BoardSimulationInfo.h"

// Timed UART records longer than this are split into consecutive records,
// so one record always fits into the receive queue of a simulated board.
inline constexpr std::size_t kMaxTimedUartRecordLength = 64;

// Opens a data file for reading: an absolute path as it is; a relative
// name next to the library, else in the data folder.
bool openDataFile(const std::string& name, std::ifstream& stream);

int extractCANData(int board);
int extractUARTData(int board);
// The UART data of a data file's lines into the entry: timed records, or
// NMEA sentences grouped into time steps from the entry's NMEA start time;
// `uartDataReady` tells whether any came. A line whose time lies beyond
// what the replay holds (kMaxUartReplayTimeUs) is skipped with a warning
// naming `fileName` and the line.
void readUartData(std::istream& file, BoardSimulationInfo& entry, const std::string& fileName);

bool isValidNmeaSentence(const std::string& text);
bool getNmeaTimeOfDay(const std::string& sentence, uint64_t& key, double unitsPerSecond);
std::map<uint64_t, std::vector<std::string>> groupNmeaSentencesByTime(const std::vector<std::string>& sentences,
                                                                      bool dropInvalid, double unitsPerSecond);
std::map<uint64_t, std::vector<std::string>> shiftTimeKeys(const std::map<uint64_t, std::vector<std::string>>& map,
                                                           uint64_t start);
bool parseTimedUartLine(const std::string& line, std::vector<TimedUartRecord>& records);

// Splits records whose text is longer than maxLength into pieces of at
// most maxLength characters; piece k keeps the time stamp and is received
// 2 microseconds per character later, as the characters of the whole
// record would be. A maxLength of 0 leaves the list as it is.
std::vector<TimedUartRecord> splitTimedUartRecords(const std::vector<TimedUartRecord>& records, std::size_t maxLength);
