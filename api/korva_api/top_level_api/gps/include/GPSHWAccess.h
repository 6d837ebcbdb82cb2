// The command texts of the GNSS receivers a board UART can carry: Navsync,
// Topcon, NV08C, NovAtel OEM719 and the second-generation chassis
// controller's own receiver (LIV3F). Each builds texts and judges reply
// lines, nothing else; the UART pass and the board reset write the texts.
//
// Line ends: Navsync and Topcon texts use LF CR, the others CR LF. A
// sentence state or rate outside its values (the property markers
// included) sends nothing for that setting, and neither does a rate of 0.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"

namespace gps {

// "$POVER" -> "$POVER*5E": the XOR of the characters after the leading
// '$', LF and CR up to the first '*' (or the end), as two upper-case hex
// digits, after a '*' that is appended when none was met.
std::string nmeaChecksum(const std::string& text);
// The 32-bit CRC of the OEM719 and LIV3F commands: reflected polynomial
// 0xEDB88320, initial value 0, no final inversion.
std::uint32_t receiverCrc32(const std::string& bytes);
// "#TEXT" -> "#TEXT*<CRC of TEXT, eight upper-case hex digits>\r\n" for a
// text that begins with '#' and holds no '*'; any other text unchanged.
std::string crcFramed(const std::string& text);
// Whether the CRC after the line's last '*' (eight hex digits, "0x"
// allowed) is that of the text between the leading '#' and that '*'.
bool crcMatches(const std::string& line);

class GPSHWAccess_Navsync final : public IfGPSHWAccess {
 public:
  explicit GPSHWAccess_Navsync(std::int32_t type) : type_(type) {}
  std::string getCommTestCommand(int board, int channel) override;
  bool checkCommTestAnswer(int board, int channel, const std::string& line, std::uint32_t baudRate) override;
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX& record, std::uint32_t baudRate) override;
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) override;
  std::string makeCommand(const std::string& text) const override;
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) override;

 private:
  [[maybe_unused]] std::int32_t type_;
};

// Codes 2 ("tc20": raw and position output every 50 ms) and 3 ("tc100":
// every 10 ms).
class GPSHWAccess_Topcon final : public IfGPSHWAccess {
 public:
  explicit GPSHWAccess_Topcon(std::int32_t type) : type_(type) {}
  std::string getCommTestCommand(int board, int channel) override;
  bool checkCommTestAnswer(int board, int channel, const std::string& line, std::uint32_t baudRate) override;
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX& record, std::uint32_t baudRate) override;
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) override;
  std::string makeCommand(const std::string& text) const override;
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) override;

 private:
  std::int32_t type_;
};

class GPSHWAccess_NV08C final : public IfGPSHWAccess {
 public:
  explicit GPSHWAccess_NV08C(std::int32_t type) : type_(type) {}
  std::string getCommTestCommand(int board, int channel) override;
  bool checkCommTestAnswer(int board, int channel, const std::string& line, std::uint32_t baudRate) override;
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX& record, std::uint32_t baudRate) override;
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) override;
  std::string makeCommand(const std::string& text) const override;
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) override;

 private:
  [[maybe_unused]] std::int32_t type_;
};

// Codes 5 and 6, which build the same texts.
class GPSHWAccess_OEM719 final : public IfGPSHWAccess {
 public:
  explicit GPSHWAccess_OEM719(std::int32_t type) : type_(type) {}
  std::string getCommTestCommand(int board, int channel) override;
  bool checkCommTestAnswer(int board, int channel, const std::string& line, std::uint32_t baudRate) override;
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX& record, std::uint32_t baudRate) override;
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) override;
  std::string makeCommand(const std::string& text) const override;
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) override;

 private:
  [[maybe_unused]] std::int32_t type_;
};

// The chassis controller's receiver: set up only by the board
// description's initialisation texts.
class GPSHWAccess_LIV3F final : public IfGPSHWAccess {
 public:
  explicit GPSHWAccess_LIV3F(std::int32_t type) : type_(type) {}
  std::string getCommTestCommand(int, int) override { return {}; }
  bool checkCommTestAnswer(int, int, const std::string&, std::uint32_t) override { return false; }
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t) override { return {}; }
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX&) override { return {}; }
  std::string makeCommand(const std::string& text) const override;
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX&) override { return {}; }

 private:
  [[maybe_unused]] std::int32_t type_;
};

// The access for a receiver type code (1 "ns" .. 7 "cc2_receiver"); empty
// for any other code.
std::shared_ptr<IfGPSHWAccess> makeGPSHWAccess(std::int32_t type);
// The access for the receiver type of the board's UART channel.
std::shared_ptr<IfGPSHWAccess> createGPSHWAccess(int board, int channel);

}  // namespace gps
