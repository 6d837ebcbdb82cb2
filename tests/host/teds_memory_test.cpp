// What a host reads and writes of the TEDS sensors on a simulated 4130 LV
// through the raw TEDS items: "TedsType" (the chip's ROM code) and
// "TedsMem<n>" (one memory page as hex text), with a DS2431 on AI2, a KAD
// adapter (DS2430A with a locked register) on AI5, a DS2433 on AI6 and an
// empty line on AI3.
#include <numeric>

#include "sim_support.h"

namespace korva_host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 1-Wire CRC-8 bit by bit (x^8 + x^5 + x^4 + 1, reflected).
std::uint8_t crc8(const Bytes& bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool mix = ((crc ^ byte) & 1) != 0;
      crc = static_cast<std::uint8_t>(crc >> 1);
      if (mix) crc ^= 0x8C;
      byte = static_cast<std::uint8_t>(byte >> 1);
    }
  }
  return crc;
}

std::string hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

Bytes bytesOf(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoul(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// The TEDS image of the DS2431: 124 bytes.
Bytes image() {
  Bytes bytes(124);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(7 * i + 3);
  return bytes;
}

const std::string kAi2 = "BoardId0/AI2";

class TedsMemory : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    // A page write moves some thousand bytes over the bridge.
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText(kSystemSim1Wire, kAi2,
                      "DS2431(0000001A2B3C)|<TEDSData><MemoryRegion Name='EEPROM'><Data>" + hex(image()) +
                          "</Data></MemoryRegion></TEDSData>"),
              0);
    ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI5", "KAD-BR-V-200-V2"), 0);
    ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI6", "DS2433(000000004242)"), 0);
  }
  static std::string page(const std::string& target, int n) {
    const TextAnswer answer = getText(target, "TedsMem" + std::to_string(n));
    EXPECT_EQ(answer.result, 0) << target << " page " << n;
    return answer.text;
  }
};

TEST_F(TedsMemory, TheTypeIsTheRomCodeWithTheSerialNumberMostSignificantFirst) {
  TextAnswer answer = getText(kAi2, "TedsType");
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text, "2D0000001A2B3C" + hex({crc8({0x2D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x00})}));
  EXPECT_EQ(answer.text, "2D0000001A2B3CEC");

  answer = getText("BoardId0/AI5", "TedsType");
  ASSERT_EQ(answer.result, 0);
  ASSERT_EQ(answer.text.size(), 16u);
  EXPECT_EQ(answer.text.substr(0, 2), "14");
  // In bus order: the family code, the serial number least significant
  // byte first.
  Bytes rom = bytesOf(answer.text);
  std::reverse(rom.begin() + 1, rom.begin() + 7);
  EXPECT_EQ(rom[7], crc8(Bytes(rom.begin(), rom.begin() + 7)));

  answer = getText("BoardId0/AI3", "TedsType");
  EXPECT_EQ(answer.result, -200001);
  EXPECT_EQ(answer.text, "");
  for (const char* value : {"", "2D0000001A2B3CEC", "x"}) EXPECT_EQ(setText(kAi2, "TedsType", value), 200007);
}

TEST_F(TedsMemory, PagesAreReadAsHexText) {
  const Bytes teds = image();
  for (int p = 0; p < 4; ++p) {
    const std::string text = page(kAi2, p);
    ASSERT_EQ(text.size(), 64u) << p;
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    const Bytes bytes = bytesOf(text);
    const std::size_t first = 31 * p;
    const std::size_t count = std::min<std::size_t>(31, teds.size() - first);
    EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + count),
              Bytes(teds.begin() + first, teds.begin() + first + count));
    EXPECT_EQ(std::accumulate(bytes.begin(), bytes.end(), 0u) % 256, 0u) << p;
  }
  EXPECT_EQ(getText(kAi2, "tedsmem1").text, page(kAi2, 1));
  EXPECT_EQ(getText(kAi2, "TEDSMEM1").text, page(kAi2, 1));

  TextAnswer answer = getText(kAi2, "TedsMem4");
  EXPECT_EQ(answer.result, 200006);
  EXPECT_EQ(answer.text, "");
  for (const char* item : {"TedsMem", "TedsMemX"}) EXPECT_EQ(getText(kAi2, item).result, 200010) << item;

  // The adapter's locked application register is page 0, its EEPROM page 1.
  EXPECT_EQ(page("BoardId0/AI5", 0), "3031323334353637");
  EXPECT_EQ(page("BoardId0/AI5", 1).size(), 64u);
  EXPECT_EQ(getText("BoardId0/AI3", "TedsMem0").result, 200006);
}

TEST_F(TedsMemory, APageIsWrittenBack) {
  const std::string before[] = {page(kAi2, 0), page(kAi2, 1), page(kAi2, 2), page(kAi2, 3)};
  EXPECT_EQ(setText(kAi2, "TedsMem3", std::string(63, 'A')), 200010);
  EXPECT_EQ(setText(kAi2, "TedsMem3", "ZZ" + std::string(62, '0')), 200010);
  EXPECT_EQ(page(kAi2, 3), before[3]);

  std::string fresh;
  for (int i = 0; i < 32; ++i) fresh += "a" + std::string(1, "0123456789abcdef"[i % 16]);
  EXPECT_EQ(setText(kAi2, "TedsMem3", fresh), 0);
  std::string upper = fresh;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(page(kAi2, 3), upper);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(page(kAi2, p), before[p]) << p;
  EXPECT_EQ(setText(kAi2, "TedsMem0", ""), 0);
  EXPECT_EQ(page(kAi2, 0), before[0]);

  // The adapter's EEPROM page, its register kept.
  const std::string adapter = page("BoardId0/AI5", 1);
  EXPECT_EQ(setText("BoardId0/AI5", "TedsMem1", std::string(64, '5')), 0);
  EXPECT_EQ(page("BoardId0/AI5", 1), std::string(64, '5'));
  EXPECT_EQ(page("BoardId0/AI5", 0), "3031323334353637");

  // The DS2433: a wrong length writes nothing, a page replaces that page.
  const std::string ds2433 = "BoardId0/AI6";
  EXPECT_EQ(setText(ds2433, "TedsMem2", std::string(65, '1')), 200010);
  EXPECT_EQ(page(ds2433, 2), std::string(64, '0'));
  EXPECT_EQ(setText(ds2433, "TedsMem2", std::string(64, 'C')), 0);
  for (int p : {0, 1, 2, 3, 15}) EXPECT_EQ(page(ds2433, p), std::string(64, p == 2 ? 'C' : '0')) << p;

  // An empty line has nothing to write into.
  EXPECT_EQ(setText("BoardId0/AI3", "TedsMem0", std::string(64, '1')), 200006);
}

TEST_F(TedsMemory, TheAllChannelsSelectorIsRefused) {
  for (const char* item : {"TedsType", "TedsMem0"}) {
    const TextAnswer answer = getText("BoardId0/AIAll", item);
    EXPECT_EQ(answer.result, 769) << item;
    EXPECT_EQ(setText("BoardId0/AIAll", item, std::string(64, '0')), 769) << item;
  }
  EXPECT_EQ(std::string(api().ErrorConstantToString(769)), "ERR_INVALID_CHANNEL_NO (0x0301)");
}

}  // namespace
}  // namespace korva_host
