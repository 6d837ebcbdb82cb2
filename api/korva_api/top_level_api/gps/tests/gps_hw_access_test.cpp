// The receiver command texts: checksums and CRC framing against their check
// values and an independent XOR, the rate texts of each dialect, the
// sentence selections, the option commands, the probe answers and the
// factory by receiver type.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GPSHWAccess.h"

namespace {

constexpr std::uint32_t kDisabled = 0, kEnabled = 1, kNoConfig = 65535;
enum { kZda, kGga, kGll, kGsa, kGsv, kRmc, kVtg };

BOARD_UART_CHANNEL_PROP_EX allSentences(std::uint32_t state, std::uint32_t rate = 1) {
  BOARD_UART_CHANNEL_PROP_EX record{};
  for (int s = 0; s < 7; ++s) {
    record.Messages[2 * s] = state;
    record.Messages[2 * s + 1] = rate;
  }
  return record;
}

// "$<body>*<XOR of body>", computed here on its own.
std::string xorSentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

TEST(GpsTexts, NmeaChecksumsAndCrcFraming) {
  EXPECT_EQ(gps::nmeaChecksum("$POVER"), "$POVER*5E");
  EXPECT_EQ(gps::nmeaChecksum("$POVER*"), "$POVER*5E") << "a trailing '*' gets the digits only";
  EXPECT_EQ(gps::nmeaChecksum("$AA"), "$AA*00") << "a leading zero below 0x10";
  EXPECT_EQ(gps::nmeaChecksum("\n\r$"), "\n\r$");
  EXPECT_EQ(gps::nmeaChecksum(""), "");
  EXPECT_EQ(gps::nmeaChecksum("$PORZA,1,115200,1"), xorSentence("PORZA,1,115200,1"));

  EXPECT_EQ(gps::receiverCrc32("abc"), 0xCA6598D0u);
  EXPECT_EQ(gps::crcFramed("#LOG;VERSION"), "#LOG;VERSION*CC820447\r\n");
  EXPECT_EQ(gps::crcFramed("#A*1"), "#A*1") << "a '*' already there";
  EXPECT_EQ(gps::crcFramed("LOG"), "LOG");
  EXPECT_TRUE(gps::crcMatches("#LOG;VERSION*CC820447"));
  EXPECT_FALSE(gps::crcMatches("#LOG;VERSION*0xCC820447")) << "eight characters, the prefix among them";
  EXPECT_TRUE(gps::crcMatches("##LOG;VERSION*cc820447\r"));
  EXPECT_FALSE(gps::crcMatches("#LOG;VERSION*CC820448"));
  EXPECT_FALSE(gps::crcMatches("#LOG;VERSION*CC82"));
  EXPECT_FALSE(gps::crcMatches("#LOG;VERSION*CC82044Z"));
}

TEST(GpsTexts, Nv08c) {
  gps::GPSHWAccess_NV08C nv(4);
  EXPECT_EQ(nv.getCommTestCommand(0, 0), "$POVER*5E\r\n");
  EXPECT_TRUE(nv.checkCommTestAnswer(0, 0, "$ALVER,1,2*00", 9600));
  EXPECT_FALSE(nv.checkCommTestAnswer(0, 0, "$ALVE", 9600));
  EXPECT_EQ(nv.getBaudRateCommand({}, 115200), xorSentence("PORZA,1,115200,1") + "\r\n");
  EXPECT_EQ(nv.getNMEAMessagesCommand(allSentences(kNoConfig)), "$PORZB*55\r\n$PORZB*55\r\n");

  BOARD_UART_CHANNEL_PROP_EX record = allSentences(kDisabled);
  record.Messages[2 * kGga] = kEnabled;
  record.Messages[2 * kGga + 1] = 20;  // interval 10 / 20 = 0
  record.Messages[2 * kRmc] = kEnabled;
  record.Messages[2 * kRmc + 1] = 3;  // 3
  record.Messages[2 * kZda] = kEnabled;
  record.Messages[2 * kZda + 1] = 0;  // no rate: left out
  EXPECT_EQ(nv.getNMEAMessagesCommand(record), "$PORZB*55\r\n" + xorSentence("PORZB,GGA,0,RMC,3") + "\r\n");
  EXPECT_EQ(nv.makeCommand("$PORZE"), xorSentence("PORZE") + "\r\n");
  EXPECT_TRUE(nv.getReceiverSettingsCommands(record).empty());
}

TEST(GpsTexts, Oem719) {
  gps::GPSHWAccess_OEM719 oem(5);
  EXPECT_EQ(oem.getCommTestCommand(0, 0), "#LOG;VERSION*CC820447\r\n");
  const std::string reply = gps::crcFramed("#LOGR,COM1,0,OK;VERSION");
  const std::string line = reply.substr(0, reply.size() - 1);  // the CR stays, the LF starts the next line
  EXPECT_TRUE(oem.checkCommTestAnswer(0, 0, line, 0));
  std::string wrong = line;
  wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == '0' ? '1' : '0';
  EXPECT_FALSE(oem.checkCommTestAnswer(0, 0, wrong, 0));
  const std::string noOk = gps::crcFramed("#LOGR,COM1,0,NO;VERSION");
  EXPECT_FALSE(oem.checkCommTestAnswer(0, 0, noOk, 0));
  EXPECT_EQ(oem.getBaudRateCommand({}, 9600), gps::crcFramed("#SERIALCONFIG;COM1,9600,N,8,1,N,OFF"));

  EXPECT_EQ(oem.getNMEAMessagesCommand(allSentences(kDisabled)), gps::crcFramed("#UNLOGALL;COM1,TRUE"));
  const struct {
    std::uint32_t rate;
    const char* period;  // null: nothing sent
  } rates[] = {{1, "1"}, {2, "0.5"}, {3, "0.333"}, {20, "0.05"}, {100, "0.01"}, {250, "0.01"}, {0, nullptr}};
  for (const auto& r : rates) {
    SCOPED_TRACE(r.rate);
    BOARD_UART_CHANNEL_PROP_EX record = allSentences(kDisabled);
    record.Messages[2 * kGga] = kEnabled;
    record.Messages[2 * kGga + 1] = r.rate;
    std::string expected = gps::crcFramed("#UNLOGALL;COM1,TRUE");
    if (r.period) expected += gps::crcFramed(std::string("#LOG;COM1,GPGGA,ONTIME,") + r.period);
    EXPECT_EQ(oem.getNMEAMessagesCommand(record), expected);
  }
  // GLL comes first, GGA after RMC.
  const std::string all = gps::GPSHWAccess_OEM719(6).getNMEAMessagesCommand(allSentences(kEnabled));
  EXPECT_LT(all.find("GPGLL"), all.find("GPRMC"));
  EXPECT_LT(all.find("GPRMC"), all.find("GPGGA"));
  EXPECT_EQ(all, oem.getNMEAMessagesCommand(allSentences(kEnabled))) << "codes 5 and 6 alike";

  EXPECT_EQ(oem.makeCommand("#A*1"), "#A*1\r\n");
  EXPECT_EQ(oem.makeCommand("LOG"), "LOG\r\n");
  EXPECT_EQ(oem.makeCommand("#LOG;VERSION"), "#LOG;VERSION*CC820447\r\n");

  BOARD_UART_CHANNEL_PROP_EX settings{};
  settings.ReceiverDynamic = 4;    // High
  settings.PositionSmoothing = 2;  // Normal
  settings.SBAS = 5;               // EGNOS
  settings.VelocityType = 2;       // Doppler
  EXPECT_EQ(
      oem.getReceiverSettingsCommands(settings),
      (std::vector<std::string>{gps::crcFramed("#DYNAMICS;LAND"), "PDPFILTER,enable\r\nPDPMODE,normal,dynamic\r\n",
                                "SBASCONTROL,enable,egnos\r\n", gps::crcFramed("#BESTVELTYPE;doppler")}));
  settings.ReceiverDynamic = 1;  // Stationary: no command
  settings.PositionSmoothing = 0x7FFFFC00;
  settings.SBAS = 1;
  settings.VelocityType = 9;
  EXPECT_EQ(oem.getReceiverSettingsCommands(settings), (std::vector<std::string>{"SBASCONTROL,disable\r\n"}));
}

TEST(GpsTexts, Navsync) {
  gps::GPSHWAccess_Navsync ns(1);
  EXPECT_EQ(ns.getCommTestCommand(0, 0), "\n\r$PRTHQ,U1CM\n\r");
  EXPECT_TRUE(ns.checkCommTestAnswer(0, 0, "$PRTHQ,U1CM,9600,9600,N,1", 9600));
  EXPECT_FALSE(ns.checkCommTestAnswer(0, 0, "$PRTHQ,U1CM,9600,9600,N,1", 115200));
  EXPECT_EQ(ns.getBaudRateCommand({}, 38400), "\n\r$PRTHS,U1CM,38400,38400,N,1\n\r");
  EXPECT_EQ(ns.getNMEAMessagesCommand(allSentences(kEnabled)),
            "\n\r$PRTHS,U1OP,GGA=1,GLL=1,GSA=1,GSV=1,RMC=1,VTG=1,ZDA=1\n\r");
  EXPECT_EQ(ns.getNMEAMessagesCommand(allSentences(kDisabled)), "\n\r$PRTHS,U1OP,GLL=0,GSA=0,GSV=0,VTG=0,ZDA=0\n\r")
      << "GGA and RMC are only switched on";
  EXPECT_EQ(ns.getNMEAMessagesCommand(allSentences(kNoConfig)), "\n\r$PRTHS,U1OP\n\r");
  EXPECT_EQ(ns.makeCommand("X"), "X\n\r");
  BOARD_UART_CHANNEL_PROP_EX record{};
  record.ReceiverDynamic = 2;
  EXPECT_EQ(ns.getReceiverSettingsCommands(record), (std::vector<std::string>{"\n\r$PRTHS,DYNA,3\n\r"}));
  record.ReceiverDynamic = 3;
  EXPECT_TRUE(ns.getReceiverSettingsCommands(record).empty());
}

TEST(GpsTexts, Topcon) {
  gps::GPSHWAccess_Topcon tc20(2), tc100(3);
  EXPECT_EQ(tc20.getCommTestCommand(0, 0), "\n\r%%print,/par/dev/ser/d/rate\n\r");
  EXPECT_TRUE(tc20.checkCommTestAnswer(0, 0, "RE00%% 115200", 115200));
  EXPECT_FALSE(tc20.checkCommTestAnswer(0, 0, "RE00%% 115200", 9600));
  BOARD_UART_CHANNEL_PROP_EX record = allSentences(kNoConfig);
  record.Messages[2 * kGga] = kEnabled;
  record.Messages[2 * kGga + 1] = 5;
  record.Messages[2 * kGll] = kEnabled;
  record.Messages[2 * kGll + 1] = 65535;
  record.Messages[2 * kGsa] = kEnabled;
  record.Messages[2 * kGsa + 1] = 0;  // no rate: nothing for GSA
  record.Messages[2 * kRmc] = kDisabled;
  record.Messages[2 * kVtg] = kDisabled;
  const std::string body =
      "em,,/msg/nmea/GGA:0.20000000000000001\n\r"
      "em,,/msg/nmea/GLL\n\r"
      "dm,,/msg/nmea/VTG\n\r"
      "set,nmea/gp,on\n\r";
  EXPECT_EQ(tc20.getNMEAMessagesCommand(record), "set,/par/raw/msint,50\n\rset,/par/pos/msint,50\n\r" + body);
  EXPECT_EQ(tc100.getNMEAMessagesCommand(record), "set,/par/raw/msint,10\n\rset,/par/pos/msint,10\n\r" + body);
  const struct {
    std::uint32_t rate;
    const char* period;
  } periods[] = {{1, "1"}, {2, "0.5"}, {10, "0.10000000000000001"}, {20, "0.050000000000000003"}, {100, "0.01"}};
  for (const auto& p : periods) {
    record = allSentences(kNoConfig);
    record.Messages[2 * kZda] = kEnabled;
    record.Messages[2 * kZda + 1] = p.rate;
    EXPECT_NE(tc20.getNMEAMessagesCommand(record).find(std::string("em,,/msg/nmea/ZDA:") + p.period + "\n\r"),
              std::string::npos)
        << p.rate;
  }
  record.ReceiverDynamic = 5;
  EXPECT_EQ(tc20.getReceiverSettingsCommands(record),
            (std::vector<std::string>{"\n\r%%set,raw/dopp/band,10\n\r%%set,raw/dopp/smsm,off\n\r"}));
}

TEST(GpsTexts, TheFactoryByReceiverType) {
  for (std::int32_t type : {0, 8, 0x7FFFFC00, -1}) EXPECT_EQ(gps::makeGPSHWAccess(type), nullptr) << type;
  EXPECT_NE(dynamic_cast<gps::GPSHWAccess_Navsync*>(gps::makeGPSHWAccess(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<gps::GPSHWAccess_Topcon*>(gps::makeGPSHWAccess(3).get()), nullptr);
  EXPECT_NE(dynamic_cast<gps::GPSHWAccess_NV08C*>(gps::makeGPSHWAccess(4).get()), nullptr);
  EXPECT_NE(dynamic_cast<gps::GPSHWAccess_OEM719*>(gps::makeGPSHWAccess(6).get()), nullptr);
  const auto liv3f = gps::makeGPSHWAccess(7);
  ASSERT_NE(dynamic_cast<gps::GPSHWAccess_LIV3F*>(liv3f.get()), nullptr);
  EXPECT_EQ(liv3f->getCommTestCommand(0, 0), "");
  EXPECT_FALSE(liv3f->checkCommTestAnswer(0, 0, "$GPGGA", 9600));
  EXPECT_EQ(liv3f->makeCommand("#LOG;VERSION"), "#LOG;VERSION*CC820447\r\n");
}

}  // namespace
