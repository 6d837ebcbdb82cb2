// The XK27R connector block access on a 2,048-byte fake EEPROM behind the
// seam that makes the block's EEPROM access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApiLog.h"
#include "E2PRomAccessXK27R.h"
#include "KorvaBackends.h"
#include "XK27RAccess.h"
#include "korva_core/Seams.h"
#include "korva_test/captured_dev_log.h"

namespace {

using xk27r::E2PRomAccess_XK27R;
using xk27r::XK27RAccess;

constexpr std::size_t kBlockBytes = 2048;

const std::string kValidXml =
    "<EEPROM><DisplayName>KORVA-XK27R</DisplayName><Model>00E27A51</Model>"
    "<SerialNumber>4711</SerialNumber><Version>3</Version></EEPROM>";

// What the block holds and how its link behaves; shared by every access
// object the seam makes, as the block outlives them.
struct FakeBlock {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kBlockBytes, 0xFF);
  bool answers = true;
  bool writesFail = false;
  // The write of this number (0 the first) transfers only shortBytes.
  int shortWrite = -1;
  std::uint32_t shortBytes = 0;
  // Reads of the XML text (offset 6) that fail before one succeeds.
  int failedTextReads = 0;
  int writes = 0;
  int textReads = 0;
  int led = -1;

  // The block's EEPROM in the layout of the block: little-endian
  // identifier and length, the text, zeros after it.
  void store(std::uint32_t identifier, std::uint32_t length, const std::string& text) {
    std::fill(memory.begin(), memory.end(), 0);
    for (int i = 0; i < 4; ++i) memory[i] = static_cast<std::uint8_t>((identifier >> (8 * i)) & 0xFF);
    memory[4] = static_cast<std::uint8_t>(length & 0xFF);
    memory[5] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    std::copy(text.begin(), text.end(), memory.begin() + 6);
  }
};

class FakeBlockAccess : public E2PRomAccess_XK27R {
 public:
  explicit FakeBlockAccess(std::shared_ptr<FakeBlock> block) : block_(std::move(block)) {}
  bool open(int, std::uint32_t sizeInBits) override {
    sizeInBits_ = sizeInBits;
    return block_->answers;
  }
  bool read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count, std::uint32_t& bytesRead) override {
    bytesRead = 0;
    if (!block_->answers) return false;
    if (offset == 6 && block_->textReads++ < block_->failedTextReads) return false;
    bytesRead = offset < block_->memory.size()
                    ? std::min<std::uint32_t>(count, static_cast<std::uint32_t>(block_->memory.size() - offset))
                    : 0;
    std::copy_n(block_->memory.begin() + offset, bytesRead, buffer);
    return true;
  }
  bool write(const std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count,
             std::uint32_t& bytesWritten) override {
    bytesWritten = 0;
    const int number = block_->writes++;
    if (!block_->answers || block_->writesFail) return false;
    std::uint32_t n = offset < block_->memory.size()
                          ? std::min<std::uint32_t>(count, static_cast<std::uint32_t>(block_->memory.size() - offset))
                          : 0;
    if (number == block_->shortWrite) n = std::min(n, block_->shortBytes);
    std::copy_n(buffer, n, block_->memory.begin() + offset);
    bytesWritten = n;
    return true;
  }
  std::uint32_t sizeInBits() const override { return sizeInBits_; }
  bool setLEDState(bool on) override {
    block_->led = on ? 1 : 0;
    return true;
  }

 private:
  std::shared_ptr<FakeBlock> block_;
  std::uint32_t sizeInBits_ = 0;
};

class XK27RAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_seams::makeXK27RE2PRomAccess.refill([block = block_](std::shared_ptr<E2PRomAccess_XK27R>& access) {
      access = std::make_shared<FakeBlockAccess>(block);
      return 0;
    });
  }
  void TearDown() override { korva_seams::makeXK27RE2PRomAccess.clear(); }

  bool logged(const std::string& part) const { return log_.all().find(part) != std::string::npos; }

  std::shared_ptr<FakeBlock> block_ = std::make_shared<FakeBlock>();
  korva_test::CapturedDevLog log_{LogDeveloperDebug};
  XK27RAccess access_{3};
};

TEST_F(XK27RAccessTest, DetectionLightsTheLedAndCachesAValidDescription) {
  block_->store(XK27RAccess::kIdentifier, static_cast<std::uint32_t>(kValidXml.size()), kValidXml);
  EXPECT_EQ(access_.getDeviceXML(), "") << "nothing read yet";
  ASSERT_TRUE(access_.detectDevice(1));
  EXPECT_TRUE(access_.hasDeviceAccess());
  EXPECT_EQ(block_->led, 1);
  EXPECT_EQ(access_.getDeviceXML(), kValidXml);
  EXPECT_TRUE(logged("Identifier valid"));

  // A valid description is not read again: the close's detection keeps it
  // even when the block now holds something else.
  block_->store(0, 0, "");
  ASSERT_TRUE(access_.detectDevice(0));
  EXPECT_EQ(block_->led, 0);
  EXPECT_EQ(access_.getDeviceXML(), kValidXml);

  // A block that stops answering hides the cached text.
  block_->answers = false;
  EXPECT_FALSE(access_.detectDevice(1));
  EXPECT_FALSE(access_.hasDeviceAccess());
  EXPECT_EQ(access_.getDeviceXML(), "");
}

TEST_F(XK27RAccessTest, WithoutAnAnsweringBlockNothingIsDetectedOrWritten) {
  korva_seams::makeXK27RE2PRomAccess.clear();
  EXPECT_FALSE(access_.detectDevice(1)) << "no EEPROM access can be made";
  EXPECT_FALSE(access_.setDeviceXML(kValidXml)) << "no access test has made an EEPROM access";
  SetUp();
  block_->answers = false;
  EXPECT_FALSE(access_.detectDevice(1));
  EXPECT_EQ(block_->led, -1);
  EXPECT_FALSE(access_.hasDeviceAccess());
  EXPECT_EQ(block_->writes, 0);
}

// Contents that are read but not taken: the block is still detected, its
// description stays empty, and the log says why.
struct UnreadableContent {
  const char* name;
  std::uint32_t identifier;
  std::uint32_t length;
  std::string text;
  const char* logLine;
  int textReads;  // of the detection's five attempts
};

class XK27RUnreadableContent : public XK27RAccessTest, public ::testing::WithParamInterface<UnreadableContent> {};

TEST_P(XK27RUnreadableContent, LeavesTheDescriptionEmpty) {
  const UnreadableContent& c = GetParam();
  block_->store(c.identifier, c.length, c.text);
  EXPECT_TRUE(access_.detectDevice(1));
  EXPECT_TRUE(access_.hasDeviceAccess());
  EXPECT_EQ(access_.getDeviceXML(), "");
  if (c.logLine[0] != '\0') {
    EXPECT_TRUE(logged(c.logLine)) << log_.all();
  }
  EXPECT_EQ(block_->textReads, c.textReads);
}

const std::string kWithoutVersion =
    "<EEPROM><DisplayName>X</DisplayName><Model>1</Model><SerialNumber>2</SerialNumber></EEPROM>";

INSTANTIATE_TEST_SUITE_P(
    XK27R, XK27RUnreadableContent,
    ::testing::Values(
        UnreadableContent{"WrongIdentifier", 0x0047A3EA, static_cast<std::uint32_t>(kValidXml.size()), kValidXml, "",
                          0},
        UnreadableContent{"NoVersion", XK27RAccess::kIdentifier, static_cast<std::uint32_t>(kWithoutVersion.size()),
                          kWithoutVersion, "XML validation failed", 5},
        UnreadableContent{"NotXml", XK27RAccess::kIdentifier, 5, "<EEPR", "EEPROM parse error", 5},
        UnreadableContent{"EmptyText", XK27RAccess::kIdentifier, 0, "", "EEPROM parse error", 5},
        // A stored length the EEPROM cannot hold is refused before the text
        // is read: one beyond the capacity, and the largest a header can give.
        UnreadableContent{"LengthBeyondTheEEPROM", XK27RAccess::kIdentifier, 2043, kValidXml, "exceeds the 2042 bytes",
                          0},
        UnreadableContent{"LengthFFFF", XK27RAccess::kIdentifier, 0xFFFF, kValidXml, "EEPROM XML length 65535", 0}),
    [](const ::testing::TestParamInfo<UnreadableContent>& info) { return std::string(info.param.name); });

TEST_F(XK27RAccessTest, DetectionTriesTheReadFiveTimesAndTheNextDetectionAgain) {
  block_->store(XK27RAccess::kIdentifier, static_cast<std::uint32_t>(kValidXml.size()), kValidXml);
  block_->failedTextReads = 5;
  EXPECT_TRUE(access_.detectDevice(1));
  EXPECT_EQ(block_->textReads, 5);
  EXPECT_EQ(access_.getDeviceXML(), "");
  EXPECT_TRUE(logged("EEPROM read error"));
  EXPECT_TRUE(access_.detectDevice(1));
  EXPECT_EQ(block_->textReads, 6) << "the first read of the next detection succeeds";
  EXPECT_EQ(access_.getDeviceXML(), kValidXml);
}

TEST_F(XK27RAccessTest, AWriteLaysOutTheImageThatAReadTakesBack) {
  ASSERT_TRUE(access_.detectDevice(1));
  ASSERT_TRUE(access_.setDeviceXML(kValidXml));
  EXPECT_EQ(access_.getDeviceXML(), kValidXml);

  const std::size_t n = kValidXml.size();
  std::vector<std::uint8_t> expected(kBlockBytes, 0);
  const std::uint8_t header[] = {
      0xE9, 0xA3, 0x47, 0x00, static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 256)};
  std::copy(std::begin(header), std::end(header), expected.begin());
  std::copy(kValidXml.begin(), kValidXml.end(), expected.begin() + 6);
  EXPECT_EQ(block_->memory, expected);
  EXPECT_TRUE(logged("Write buffer size:  uint32 xml_str.size() + 6 = " + std::to_string(n + 6) + ","));
  EXPECT_TRUE(logged("Write success"));

  XK27RAccess reader(3);
  ASSERT_TRUE(reader.detectDevice(1));
  EXPECT_EQ(reader.getDeviceXML(), kValidXml);
}

TEST_F(XK27RAccessTest, AnEmptyTextZeroesTheWholeEEPROM) {
  block_->store(XK27RAccess::kIdentifier, static_cast<std::uint32_t>(kValidXml.size()), kValidXml);
  ASSERT_TRUE(access_.detectDevice(1));
  ASSERT_EQ(access_.getDeviceXML(), kValidXml);
  EXPECT_TRUE(access_.setDeviceXML(""));
  EXPECT_EQ(block_->memory, std::vector<std::uint8_t>(kBlockBytes, 0));
  EXPECT_EQ(access_.getDeviceXML(), "");
  EXPECT_EQ(block_->writes, 1) << "the erase alone";
}

TEST_F(XK27RAccessTest, TheEEPROMHolds2042BytesAndALongerTextLeavesItUntouched) {
  ASSERT_TRUE(access_.detectDevice(1));
  const std::string fits(2042, 'x');
  ASSERT_TRUE(access_.writeDeviceXML(fits));
  EXPECT_EQ(block_->memory[4], 0xFA);  // 2042 = 0x07FA
  EXPECT_EQ(block_->memory[5], 0x07);
  EXPECT_EQ(block_->memory[2047], 'x');
  EXPECT_EQ(access_.getDeviceXML(), fits);

  const std::vector<std::uint8_t> before = block_->memory;
  const int writesBefore = block_->writes;
  EXPECT_FALSE(access_.setDeviceXML(std::string(2043, 'y')));
  EXPECT_EQ(block_->writes, writesBefore) << "refused before the erase";
  EXPECT_EQ(block_->memory, before);
  EXPECT_EQ(access_.getDeviceXML(), fits);
  EXPECT_TRUE(logged("XML of 2043 bytes does not fit"));
}

TEST_F(XK27RAccessTest, AShortWriteIsReportedAndNotCached) {
  block_->store(XK27RAccess::kIdentifier, static_cast<std::uint32_t>(kValidXml.size()), kValidXml);
  ASSERT_TRUE(access_.detectDevice(1));
  const std::string other =
      "<EEPROM><DisplayName>B</DisplayName><Model>2</Model><SerialNumber>3</SerialNumber>"
      "<Version>4</Version></EEPROM>";
  block_->shortWrite = block_->writes + 1;  // the image after the erase
  block_->shortBytes = 10;
  EXPECT_FALSE(access_.setDeviceXML(other));
  EXPECT_TRUE(logged("Success write EEPROM uint32 written = 10,"));
  EXPECT_FALSE(logged("Write success"));
  EXPECT_EQ(access_.getDeviceXML(), "") << "neither the old text nor the half-written one";
}

TEST_F(XK27RAccessTest, AShortWriteOnANewBlockLetsTheNextDetectionReadIt) {
  ASSERT_TRUE(access_.detectDevice(1));
  block_->shortWrite = block_->writes + 1;
  block_->shortBytes = 10;
  EXPECT_FALSE(access_.setDeviceXML(kValidXml));
  EXPECT_EQ(block_->textReads, 0) << "a blank block has no identifier";
  EXPECT_TRUE(access_.detectDevice(1));
  EXPECT_GT(block_->textReads, 0) << "the block is read again";
  EXPECT_EQ(access_.getDeviceXML(), "") << "the partial image is no valid description";
}

TEST_F(XK27RAccessTest, FailedWritesFailTheWrite) {
  ASSERT_TRUE(access_.detectDevice(1));
  block_->shortWrite = block_->writes;  // the erase
  block_->shortBytes = 100;
  EXPECT_FALSE(access_.setDeviceXML(kValidXml));
  EXPECT_TRUE(logged("Failure Erase EEPROM"));
  EXPECT_EQ(block_->writes, 1) << "no image after a failed erase";

  block_->writesFail = true;
  EXPECT_FALSE(access_.eraseEEPROM());
  EXPECT_FALSE(access_.setDeviceXML(kValidXml));
  EXPECT_EQ(access_.getDeviceXML(), "");
}

TEST(XK27RBackend, EveryBoardGetsItsOwnAccess) {
  xk27r::registerXK27RAccessBackend();
  ASSERT_TRUE(backendFactories().xk27rAccess);
  auto first = backendFactories().xk27rAccess(0);
  auto second = backendFactories().xk27rAccess(5);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->hasDeviceAccess());
  resetBackendFactories();
}

}  // namespace
