// Loading the CAN and UART data files of simulated boards.
#include "SimDataFiles.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ApiLog.h"
#include "CanFrameText.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "NumberText.h"

namespace {

LoggerHandle& gpsLogger() {
  static LoggerHandle handle("GPS_UTILS");
  return handle;
}

std::string trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool openAt(const std::filesystem::path& path, std::ifstream& stream) {
  stream.close();
  stream.clear();
  stream.open(path, std::ios::in);
  return stream.is_open();
}

// A whole-text decimal number, with a fraction where allowed.
bool readNumber(const std::string& text, bool fraction, double& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(fraction && c == '.')) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

bool openDataFile(const std::string& name, std::ifstream& stream) {
  std::filesystem::path path(name);
  if (path.is_absolute() && openAt(path, stream)) return true;
  char module[4096];
  if (getModuleFolder(module, sizeof module) && openAt(std::filesystem::path(module).parent_path() / path, stream))
    return true;
  std::string data;
  if (getDataFolder(data) != 0) return false;
  return openAt(std::filesystem::path(data) / path, stream);
}

int extractCANData(int board) {
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(board);
  entry.canDataReady = false;
  entry.canFrames.clear();
  std::ifstream file;
  if (!openDataFile(entry.canDataFile, file)) return 0;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SIMULATION_CAN_FRAME frame;
    if (sim::parseCan(frame, line)) {
      entry.canFrames.push_back(frame);
    } else {
      KORVA_LOG(LogDeveloperDebug, "Unable to CAN-Parse line  std::string line = '{}',", line);
    }
  }
  entry.canDataReady = !entry.canFrames.empty();
  return 0;
}

int extractUARTData(int board) {
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(board);
  entry.uartDataReady = false;
  entry.nmeaTimeSteps.clear();
  std::ifstream file;
  if (!openDataFile(entry.nmeaDataFile, file)) return 0;
  readUartData(file, entry, entry.nmeaDataFile);
  return 0;
}

namespace {

constexpr double kUartUnitsPerSecond = 1000.0;

// Whether the replay holds the time of a sentence line: its time step's
// key, moved by the start time, as microseconds. A line of another kind
// gives no time of its own.
bool replayHoldsSentence(const std::string& line, uint64_t start) {
  constexpr uint64_t kLatestKey = kMaxUartReplayTimeUs / 1000;  // keys in 1/1000 s
  uint64_t key = 0;
  if (!isValidNmeaSentence(line) || !getNmeaTimeOfDay(line, key, kUartUnitsPerSecond)) return true;
  return start <= kLatestKey && key <= kLatestKey - start;
}

bool replayHoldsRecord(const TimedUartRecord& record) {
  return record.timeStamp <= kMaxUartReplayTimeUs && record.receptionTime <= kMaxUartReplayTimeUs;
}

void logTimeBeyondReplay(const std::string& fileName, std::size_t lineNumber) {
  KORVA_LOG(LogOnWarning,
            "UART data file '{}' line {}: its time lies beyond the latest the replay holds ({} us); the line is "
            "skipped",
            fileName, lineNumber, kMaxUartReplayTimeUs);
}

}  // namespace

void readUartData(std::istream& file, BoardSimulationInfo& entry, const std::string& fileName) {
  std::vector<std::string> sentences;
  std::vector<TimedUartRecord> records;
  const uint64_t start = static_cast<uint64_t>(entry.nmeaStartTime);
  bool taken = false;
  std::string line;
  for (std::size_t lineNumber = 1; std::getline(file, line); ++lineNumber) {
    std::size_t dollar = line.find('$');
    if (line.empty() || dollar == std::string::npos) continue;
    if (dollar == 0) {
      if (!replayHoldsSentence(line, start)) {
        logTimeBeyondReplay(fileName, lineNumber);
        continue;
      }
      sentences.push_back(line);
      taken = true;
    } else if (parseTimedUartLine(line, records)) {
      if (!replayHoldsRecord(records.back())) {
        records.pop_back();
        logTimeBeyondReplay(fileName, lineNumber);
        continue;
      }
      taken = true;
    }
  }
  if (!taken) return;
  entry.timeUnitsPerSecond = kUartUnitsPerSecond;
  if (!records.empty()) {
    entry.timedUartRecords = splitTimedUartRecords(records, kMaxTimedUartRecordLength);
    entry.uartDataReady = !entry.timedUartRecords.empty();
  } else if (!sentences.empty()) {
    auto groups = groupNmeaSentencesByTime(sentences, true, kUartUnitsPerSecond);
    entry.nmeaTimeSteps = shiftTimeKeys(groups, static_cast<uint64_t>(entry.nmeaStartTime));
    entry.uartDataReady = !entry.nmeaTimeSteps.empty();
  }
}

bool isValidNmeaSentence(const std::string& raw) {
  std::string text = trimmed(raw);
  if (text.size() < 10 || text.size() > 90 || text[0] != '$' || text[text.size() - 3] != '*') return false;
  int high = hexValue(text[text.size() - 2]);
  int low = hexValue(text[text.size() - 1]);
  if (high < 0 || low < 0) {
    if (isLoggingActive())
      writeWithSeverity(gpsLogger(), LogSeverity::Error, KORVA_LOG_SOURCE,
                        "NMEA checksum is no hexadecimal number: " + text);
    return false;
  }
  unsigned checksum = 0;
  for (std::size_t i = 1; i + 3 < text.size(); ++i) checksum ^= static_cast<unsigned char>(text[i]);
  return checksum == static_cast<unsigned>(high * 16 + low);
}

namespace {

enum class NmeaTime { None, Known, OutOfRange };

// The time of day of a GGA or RMC sentence as a key. A seconds field of
// many digits gives a time that no 64-bit key holds: OutOfRange, and the
// sentence is refused rather than cast.
NmeaTime nmeaTimeOfDay(const std::string& raw, uint64_t& key, double unitsPerSecond) {
  std::string sentence = trimmed(raw);
  if (sentence.size() < 11) return NmeaTime::None;
  std::string type = sentence.substr(3, 3);
  if (type != "GGA" && type != "RMC") return NmeaTime::None;
  std::size_t comma = sentence.find(',', 11);
  std::string secondsText = sentence.substr(11, comma == std::string::npos ? std::string::npos : comma - 11);
  double hours = 0;
  double minutes = 0;
  double seconds = 0;
  if (!readNumber(sentence.substr(7, 2), false, hours) || !readNumber(sentence.substr(9, 2), false, minutes) ||
      !readNumber(secondsText, true, seconds))
    return NmeaTime::None;
  const double units = std::floor(unitsPerSecond * (hours * 3600 + minutes * 60 + seconds));
  if (!(units >= 0.0 && units < 0x1p64)) return NmeaTime::OutOfRange;
  key = static_cast<uint64_t>(units);
  return NmeaTime::Known;
}

}  // namespace

bool getNmeaTimeOfDay(const std::string& raw, uint64_t& key, double unitsPerSecond) {
  return nmeaTimeOfDay(raw, key, unitsPerSecond) == NmeaTime::Known;
}

std::map<uint64_t, std::vector<std::string>> groupNmeaSentencesByTime(const std::vector<std::string>& sentences,
                                                                      bool dropInvalid, double unitsPerSecond) {
  std::map<uint64_t, std::vector<std::string>> groups;
  uint64_t currentKey = 0;
  bool timeSeen = false;
  std::vector<std::string> current;
  for (const std::string& raw : sentences) {
    std::string sentence = trimmed(raw);
    uint64_t key = 0;
    NmeaTime time = NmeaTime::None;
    if (!isValidNmeaSentence(sentence) ||
        (time = nmeaTimeOfDay(sentence, key, unitsPerSecond)) == NmeaTime::OutOfRange) {
      if (!dropInvalid) current.push_back(sentence);
      continue;
    }
    if (time == NmeaTime::None) {
      current.push_back(sentence);
    } else if (!timeSeen || key == currentKey) {
      timeSeen = true;
      currentKey = key;
      current.push_back(sentence);
    } else {
      auto& list = groups[currentKey];
      list.insert(list.end(), current.begin(), current.end());
      current.clear();
      currentKey = key;
      current.push_back(sentence);
    }
  }
  auto& list = groups[currentKey];
  list.insert(list.end(), current.begin(), current.end());
  if (list.empty()) groups.erase(currentKey);
  return groups;
}

std::map<uint64_t, std::vector<std::string>> shiftTimeKeys(const std::map<uint64_t, std::vector<std::string>>& map,
                                                           uint64_t start) {
  std::map<uint64_t, std::vector<std::string>> shifted;
  if (map.empty()) return shifted;
  uint64_t first = map.begin()->first;
  for (const auto& [key, list] : map) shifted.emplace(start + (key - first), list);
  return shifted;
}

bool parseTimedUartLine(const std::string& line, std::vector<TimedUartRecord>& records) {
  std::vector<std::string> pieces;
  std::size_t position = 0;
  while (position < line.size()) {
    std::size_t blank = line.find(' ', position);
    if (blank == std::string::npos) blank = line.size();
    if (blank > position) pieces.push_back(line.substr(position, blank - position));
    position = blank + 1;
  }
  if (pieces.size() != 3) return false;
  uint64_t timeStamp = config_detail::leadingUnsigned(pieces[0]);
  uint64_t reception = config_detail::leadingUnsigned(pieces[1]);
  if (!isValidNmeaSentence(pieces[2]) && timeStamp == 0) return false;
  records.push_back(TimedUartRecord{timeStamp, reception, pieces[2] + "\n"});
  return true;
}

std::vector<TimedUartRecord> splitTimedUartRecords(const std::vector<TimedUartRecord>& records, std::size_t maxLength) {
  if (maxLength == 0) return records;
  std::vector<TimedUartRecord> result;
  result.reserve(records.size());
  for (const TimedUartRecord& record : records) {
    if (record.text.size() <= maxLength) {
      result.push_back(record);
      continue;
    }
    for (std::size_t offset = 0; offset < record.text.size(); offset += maxLength)
      result.push_back(
          TimedUartRecord{record.timeStamp, record.receptionTime + 2 * offset, record.text.substr(offset, maxLength)});
  }
  return result;
}
