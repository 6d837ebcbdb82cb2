#include "GPSHWAccess.h"

#include <fmt/core.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "ParamUpdateChannelUart.h"

namespace gps {
namespace {

constexpr std::uint32_t kDisabled = 0;
constexpr std::uint32_t kEnabled = 1;
constexpr std::uint32_t kRateWithoutPeriod = 65535;

// The sentences in the record's order.
enum Sentence { kZda, kGga, kGll, kGsa, kGsv, kRmc, kVtg };
constexpr std::array<const char*, 7> kNames = {"ZDA", "GGA", "GLL", "GSA", "GSV", "RMC", "VTG"};

std::uint32_t stateOf(const BOARD_UART_CHANNEL_PROP_EX& record, Sentence s) { return record.Messages[2 * s]; }
std::uint32_t rateOf(const BOARD_UART_CHANNEL_PROP_EX& record, Sentence s) { return record.Messages[2 * s + 1]; }
bool enabled(const BOARD_UART_CHANNEL_PROP_EX& record, Sentence s) { return stateOf(record, s) == kEnabled; }
// An enabled sentence that has a rate to send it at: a rate of 0 would
// divide by zero in every receiver's interval or period.
bool enabledWithRate(const BOARD_UART_CHANNEL_PROP_EX& record, Sentence s) {
  return enabled(record, s) && rateOf(record, s) != 0;
}

constexpr std::array<Sentence, 7> kGgaFirst = {kGga, kGll, kGsa, kGsv, kRmc, kVtg, kZda};
constexpr std::array<Sentence, 7> kGllFirst = {kGll, kGsa, kGsv, kRmc, kGga, kVtg, kZda};

std::string hex2(unsigned value) { return fmt::format("{:02X}", value & 0xFFu); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A period with `digits` significant digits and no trailing zeros.
std::string period(double seconds, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, seconds);
  return text;
}

}  // namespace

std::string nmeaChecksum(const std::string& text) {
  if (text.empty()) return text;
  const std::size_t start = text.find_first_not_of("$\n\r");
  if (start == std::string::npos) return text;
  unsigned sum = 0;
  std::size_t i = start;
  for (; i < text.size() && text[i] != '*'; ++i) sum ^= static_cast<unsigned char>(text[i]);
  std::string out = text;
  if (i == text.size()) out += '*';
  return out + hex2(sum);
}

std::uint32_t receiverCrc32(const std::string& bytes) {
  std::uint32_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::string crcFramed(const std::string& text) {
  if (text.empty() || text[0] != '#' || contains(text, "*")) return text;
  const std::string body =
      text.substr(text.find_first_not_of('#') == std::string::npos ? text.size() : text.find_first_not_of('#'));
  return text + "*" + fmt::format("{:08X}", receiverCrc32(body)) + "\r\n";
}

bool crcMatches(const std::string& line) {
  const std::size_t star = line.rfind('*');
  const std::size_t first = std::min(line.find_first_not_of('#'), line.size());
  const std::size_t end = star == std::string::npos ? line.size() : star;
  const std::uint32_t computed = receiverCrc32(first < end ? line.substr(first, end - first) : std::string());
  std::string digits = star == std::string::npos ? line.substr(0, 8) : line.substr(star + 1, 8);
  std::uint32_t expected = 0xFFFFFFFFu;
  if (digits.size() == 8) {
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits.erase(0, 2);
    bool hex = !digits.empty();
    std::uint32_t value = 0;
    for (const char c : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) hex = false;
      value = value << 4 | static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                          ? c - '0'
                                                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    if (hex) expected = value;
  }
  return computed == expected;
}

// ---- Navsync -------------------------------------------------------------

std::string GPSHWAccess_Navsync::getCommTestCommand(int, int) { return "\n\r$PRTHQ,U1CM\n\r"; }

bool GPSHWAccess_Navsync::checkCommTestAnswer(int, int, const std::string& line, std::uint32_t baudRate) {
  return line.size() >= 12 && contains(line, "$PRTHQ,U1CM,") && contains(line, std::to_string(baudRate) + ",");
}

std::string GPSHWAccess_Navsync::getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t baudRate) {
  const std::string rate = std::to_string(baudRate);
  return "\n\r$PRTHS,U1CM," + rate + "," + rate + ",N,1\n\r";
}

std::string GPSHWAccess_Navsync::getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) {
  std::string text = "\n\r$PRTHS,U1OP";
  for (const Sentence s : kGgaFirst) {
    const std::uint32_t state = stateOf(record, s);
    // GGA and RMC are only ever switched on.
    const bool onlyOn = s == kGga || s == kRmc;
    if (state == kEnabled) {
      text += std::string(",") + kNames[s] + "=1";
    } else if (state == kDisabled && !onlyOn) {
      text += std::string(",") + kNames[s] + "=0";
    }
  }
  return text + "\n\r";
}

std::string GPSHWAccess_Navsync::makeCommand(const std::string& text) const { return text + "\n\r"; }

std::vector<std::string> GPSHWAccess_Navsync::getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) {
  switch (record.ReceiverDynamic) {
    case 1:  // Stationary
      return {"\n\r$PRTHS,DYNA,0\n\r"};
    case 2:  // Automotive
      return {"\n\r$PRTHS,DYNA,3\n\r"};
    default:
      return {};
  }
}

// ---- Topcon --------------------------------------------------------------

std::string GPSHWAccess_Topcon::getCommTestCommand(int, int) { return "\n\r%%print,/par/dev/ser/d/rate\n\r"; }

bool GPSHWAccess_Topcon::checkCommTestAnswer(int, int, const std::string& line, std::uint32_t baudRate) {
  return line.size() >= 4 && contains(line, "RE00") && contains(line, "%% " + std::to_string(baudRate));
}

std::string GPSHWAccess_Topcon::getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t baudRate) {
  return "\n\r%%set,/par/dev/ser/d/rate," + std::to_string(baudRate) + "\n\r";
}

std::string GPSHWAccess_Topcon::getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) {
  const char* interval = type_ == 2 ? "50" : "10";
  // Appended piece by piece: g++ 12 at -O2 takes a chain of temporaries
  // for writes past a string's end (-Warray-bounds).
  std::string text = "set,/par/raw/msint,";
  text.append(interval).append("\n\rset,/par/pos/msint,").append(interval).append("\n\r");
  for (const Sentence s : kGgaFirst) {
    const std::uint32_t state = stateOf(record, s);
    const std::uint32_t rate = rateOf(record, s);
    if (state == kEnabled && rate != 0) {
      text += std::string("em,,/msg/nmea/") + kNames[s];
      if (rate != kRateWithoutPeriod) text += ":" + period(1.0 / rate, 17);
      text += "\n\r";
    } else if (state == kDisabled && s != kGga && s != kRmc) {
      text += std::string("dm,,/msg/nmea/") + kNames[s] + "\n\r";
    }
  }
  return text + "set,nmea/gp,on\n\r";
}

std::string GPSHWAccess_Topcon::makeCommand(const std::string& text) const { return text + "\n\r"; }

std::vector<std::string> GPSHWAccess_Topcon::getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) {
  const char* band = nullptr;
  switch (record.ReceiverDynamic) {
    case 3:  // Normal
      band = "1";
      break;
    case 4:  // High
      band = "5";
      break;
    case 5:  // Highest
      band = "10";
      break;
    default:
      return {};
  }
  std::string command = "\n\r%%set,raw/dopp/band,";
  command.append(band).append("\n\r%%set,raw/dopp/smsm,off\n\r");
  return {command};
}

// ---- NV08C ---------------------------------------------------------------

std::string GPSHWAccess_NV08C::getCommTestCommand(int, int) { return nmeaChecksum("$POVER") + "\r\n"; }

bool GPSHWAccess_NV08C::checkCommTestAnswer(int, int, const std::string& line, std::uint32_t) {
  return line.size() >= 7 && contains(line, "$ALVER,");
}

std::string GPSHWAccess_NV08C::getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t baudRate) {
  return nmeaChecksum("$PORZA,1," + std::to_string(baudRate) + ",1") + "\r\n";
}

std::string GPSHWAccess_NV08C::getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) {
  std::string selection = "$PORZB";
  for (const Sentence s : kGgaFirst) {
    // The receiver's interval is in tenths of a second: rates above 10 give 0.
    if (enabledWithRate(record, s))
      selection += std::string(",") + kNames[s] + "," + std::to_string(10 / rateOf(record, s));
  }
  return nmeaChecksum("$PORZB") + "\r\n" + nmeaChecksum(selection) + "\r\n";
}

std::string GPSHWAccess_NV08C::makeCommand(const std::string& text) const { return nmeaChecksum(text) + "\r\n"; }

std::vector<std::string> GPSHWAccess_NV08C::getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX&) {
  return {};
}

// ---- OEM719 --------------------------------------------------------------

namespace {

std::string oem719MakeCommand(const std::string& text) {
  if (!text.empty() && text[0] == '#' && !contains(text, "*")) return crcFramed(text);
  return text + "\r\n";
}

}  // namespace

std::string GPSHWAccess_OEM719::getCommTestCommand(int, int) { return crcFramed("#LOG;VERSION"); }

bool GPSHWAccess_OEM719::checkCommTestAnswer(int, int, const std::string& line, std::uint32_t) {
  return line.size() > 4 && contains(line, "#LOGR") && contains(line, "OK") && crcMatches(line);
}

std::string GPSHWAccess_OEM719::getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t baudRate) {
  return crcFramed("#SERIALCONFIG;COM1," + std::to_string(baudRate) + ",N,8,1,N,OFF");
}

std::string GPSHWAccess_OEM719::getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) {
  std::string text = crcFramed("#UNLOGALL;COM1,TRUE");
  for (const Sentence s : kGllFirst) {
    if (!enabledWithRate(record, s)) continue;
    const std::uint32_t rate = rateOf(record, s) < 100 ? rateOf(record, s) : 100;
    text += crcFramed(std::string("#LOG;COM1,GP") + kNames[s] + ",ONTIME," + period(1.0 / rate, 3));
  }
  return text;
}

std::string GPSHWAccess_OEM719::makeCommand(const std::string& text) const { return oem719MakeCommand(text); }

std::vector<std::string> GPSHWAccess_OEM719::getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) {
  std::vector<std::string> commands;
  static constexpr std::array<const char*, 4> kDynamics = {"FOOT", "LAND", "AIR", "AUTO"};  // Normal .. Automatic
  if (record.ReceiverDynamic >= 3 && record.ReceiverDynamic <= 6)
    commands.push_back(crcFramed(std::string("#DYNAMICS;") + kDynamics[record.ReceiverDynamic - 3]));
  switch (record.PositionSmoothing) {
    case 1:
      commands.emplace_back("PDPFILTER,disable\r\n");
      break;
    case 2:
      commands.emplace_back("PDPFILTER,enable\r\nPDPMODE,normal,dynamic\r\n");
      break;
    case 3:
      commands.emplace_back("PDPFILTER,enable\r\nPDPMODE,glide,dynamic\r\n");
      break;
    default:
      break;
  }
  static constexpr std::array<const char*, 7> kSbas = {"auto", "any", "waas", "egnos", "msas", "gagan", "qzss"};
  if (record.SBAS == 1) {
    commands.emplace_back("SBASCONTROL,disable\r\n");
  } else if (record.SBAS >= 2 && record.SBAS <= 8) {
    commands.push_back(std::string("SBASCONTROL,enable,") + kSbas[record.SBAS - 2] + "\r\n");
  }
  if (record.VelocityType == 1) commands.push_back(crcFramed("#BESTVELTYPE;bestpos"));
  if (record.VelocityType == 2) commands.push_back(crcFramed("#BESTVELTYPE;doppler"));
  return commands;
}

std::string GPSHWAccess_LIV3F::makeCommand(const std::string& text) const { return oem719MakeCommand(text); }

// ---- factory -------------------------------------------------------------

std::shared_ptr<IfGPSHWAccess> makeGPSHWAccess(std::int32_t type) {
  switch (type) {
    case 1:
      return std::make_shared<GPSHWAccess_Navsync>(type);
    case 2:
    case 3:
      return std::make_shared<GPSHWAccess_Topcon>(type);
    case 4:
      return std::make_shared<GPSHWAccess_NV08C>(type);
    case 5:
    case 6:
      return std::make_shared<GPSHWAccess_OEM719>(type);
    case 7:
      return std::make_shared<GPSHWAccess_LIV3F>(type);
    default:
      return nullptr;
  }
}

std::shared_ptr<IfGPSHWAccess> createGPSHWAccess(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  return makeGPSHWAccess(getReceiverType(static_cast<std::uint32_t>(board), channel));
}

}  // namespace gps
