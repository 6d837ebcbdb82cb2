// The common TEDS access on a scripted 1-Wire line: the ROM code read with
// its checksum and its failure answers, the decoding into the record, one
// chip and a chain of chips, the routing bracket and the bad-page list.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ApiErrorCodes.h"
#include "TEDSHWAccess.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The ROM codes below carry their CRC-8 (the Maxim example 02 1C B8 01 ...
// A2, the others computed the same way, x^8 + x^5 + x^4 + 1 reflected).
const Bytes kDs2431A = {0x2D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x00, 0xEC};
const Bytes kDs2431B = {0x2D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0};
const Bytes kMaximExample = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};

// A 1-Wire line with devices on it: a Read ROM answers the wired AND of
// their answers (0xFF past their end); the triplet walks the search over
// the first eight bytes of each.
class ScriptedLine : public teds::IfTEDSHWConnection {
 public:
  std::vector<Bytes> devices;
  std::optional<int> detect;  // what detect1WNodeDevice answers instead
  int resetResult = 0;
  int readFailsAt = -1;  // the index of the byte read that fails
  int operations = 0;
  int triplets = 0;

  int resetBus() override {
    ++operations;
    mode_ = Mode::Idle;
    active_.assign(devices.size(), true);
    bit_ = 0;
    return resetResult;
  }
  int readByte(std::uint8_t& value) override {
    ++operations;
    if (readPos_ == readFailsAt) return ERROR_TEDS_COMMUNICATION;
    value = 0xFF;
    if (mode_ == Mode::ReadRom) {
      for (const Bytes& d : devices) value &= readPos_ < static_cast<int>(d.size()) ? d[readPos_] : 0xFF;
    }
    ++readPos_;
    return 0;
  }
  int writeByte(std::uint8_t value) override {
    ++operations;
    mode_ = value == 0x33 ? Mode::ReadRom : value == 0xF0 ? Mode::Search : Mode::Idle;
    readPos_ = 0;
    return 0;
  }
  int readBit(std::uint8_t& bit) override { return bit = 1, ++operations, 0; }
  int writeBit(std::uint8_t) override { return ++operations, 0; }
  bool supportsTriplet() override { return true; }
  int triplet(std::uint8_t direction, std::uint8_t& status) override {
    ++operations;
    ++triplets;
    bool first = true, second = true;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (!active_[i]) continue;
      const bool b = bitOf(devices[i]);
      first = first && b;
      second = second && !b;
    }
    const bool taken = first != second ? first : direction != 0;
    for (std::size_t i = 0; i < devices.size(); ++i) active_[i] = active_[i] && bitOf(devices[i]) == taken;
    ++bit_;
    status = static_cast<std::uint8_t>((first ? 0x20 : 0) | (second ? 0x40 : 0) | (taken ? 0x80 : 0));
    return 0;
  }
  int writeConfig(std::uint8_t) override { return ++operations, 0; }
  int detect1WNodeDevice() override {
    ++operations;
    return detect ? *detect : devices.empty() ? 1 : 2;
  }
  int checkLine() override { return ++operations, 0; }

 private:
  enum class Mode { Idle, ReadRom, Search };
  bool bitOf(const Bytes& d) const { return (d[bit_ / 8] >> (bit_ % 8)) & 1; }
  Mode mode_ = Mode::Idle;
  int readPos_ = 0;
  int bit_ = 0;
  std::vector<bool> active_;
};

class ScriptedAccess : public teds::TEDSHWAccessCommon {
 public:
  std::shared_ptr<ScriptedLine> line = std::make_shared<ScriptedLine>();
  bool supported = true;
  int prepareResult = 0;
  int prepared = 0, restored = 0;

  int prepareHardware(std::uint32_t, std::uint32_t) override { return ++prepared, prepareResult; }
  int restoreHardware(std::uint32_t, std::uint32_t) override { return ++restored, 0; }
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t, std::uint32_t) override { return line; }
  std::int32_t getI2CBusMask(std::uint32_t, std::uint32_t channel) override { return 0x10000 << channel; }

 protected:
  bool channelSupportsTeds(std::uint32_t, std::uint32_t) override { return supported; }
};

TEST(TedsAccess, ReadROMCodeChecksTheCodeAndTheLine) {
  struct Case {
    const char* name;
    std::vector<Bytes> devices;
    std::optional<int> detect;
    int result;
    Bytes code;
  };
  // One byte ahead of the code.
  Bytes shifted(kDs2431A.size() + 1, 0x55);
  std::copy(kDs2431A.begin(), kDs2431A.end(), shifted.begin() + 1);
  const Case cases[] = {
      {"one chip", {kDs2431A}, {}, 0, kDs2431A},
      {"a code that passes only over bytes 1..8", {shifted}, {}, 0, kDs2431A},
      {"a line held low", {Bytes(9, 0x00)}, {}, ERROR_TEDS_CRC, {}},
      {"a line that answers all ones", {Bytes(9, 0xFF)}, {}, ERROR_TEDS_CRC, {}},
      {"two chips at once", {kDs2431A, kDs2431B}, {}, ERROR_TEDS_CRC, {}},
      {"an empty line", {}, {}, WARNING_TEDS_NOT_FOUND, {}},
      {"a short", {kDs2431A}, 3, ERROR_TEDS_SHORT_WIRE, {}},
      {"an unreadable bridge", {kDs2431A}, 0, ERROR_TEDS_COMMUNICATION, {}},
      {"an unknown device state", {kDs2431A}, 7, ERR_INTERNAL_ERROR, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAccess access;
    access.line->devices = c.devices;
    access.line->detect = c.detect;
    Bytes code = {1, 2, 3};
    EXPECT_EQ(access.readROMCode(*access.line, code), c.result);
    EXPECT_EQ(code, c.code);
  }

  ScriptedAccess failing;
  failing.line->devices = {kDs2431A};
  failing.line->readFailsAt = 4;
  Bytes code;
  EXPECT_EQ(failing.readROMCode(*failing.line, code), ERROR_TEDS_COMMUNICATION);
  failing.line->readFailsAt = -1;
  failing.line->resetResult = ERROR_TEDS_NOT_FOUND;
  EXPECT_EQ(failing.readROMCode(*failing.line, code), ERROR_TEDS_NOT_FOUND);
  failing.line->resetResult = -1;  // a warning of the reset does not stop the read
  EXPECT_EQ(failing.readROMCode(*failing.line, code), 0);
}

TEST(TedsAccess, DecodeROMFillsTheRecord) {
  ScriptedAccess access;
  TEDSData record;
  EXPECT_EQ(access.decodeROM(kMaximExample, record), 0);
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_UNSUPPORTED);
  EXPECT_EQ(record.getSerialNumber(), 0x01B81Cu);
  EXPECT_EQ(record.getROMCodeRaw(), kMaximExample);

  TEDSData untouched;
  EXPECT_EQ(access.decodeROM({}, untouched), ERR_INTERNAL_ERROR);
  EXPECT_EQ(untouched.getTEDSType(), TEDSTYPE_NONE);
  EXPECT_TRUE(untouched.getROMCodeRaw().empty());

  // Family codes of the supported chips; a short code gives the bytes it has.
  const std::pair<std::uint8_t, TEDSType> families[] = {
      {0x2D, TEDSTYPE_DS2431}, {0x23, TEDSTYPE_DS2433}, {0x14, TEDSTYPE_DS2430A},     {0x43, TEDSTYPE_DS28EC20},
      {0x33, TEDSTYPE_DS2432}, {0x12, TEDSTYPE_DS2406}, {0x28, TEDSTYPE_UNSUPPORTED}, {0x00, TEDSTYPE_UNSUPPORTED}};
  for (const auto& [family, type] : families) EXPECT_EQ(teds::chipKindFromFamilyCode(family), type) << int{family};
  EXPECT_EQ(teds::serialFromROMCode({0x2D}), 0u);
  EXPECT_EQ(teds::serialFromROMCode({0x2D, 0x34, 0x12}), 0x1234u);
  EXPECT_EQ(teds::serialFromROMCode(kDs2431A), 0x1A2B3Cu);
}

TEST(TedsAccess, IdentifyOneChip) {
  ScriptedAccess access;
  access.line->devices = {kDs2431A};
  TEDSData record;
  EXPECT_EQ(access.identifyTEDS(record, 0, 2), 0);
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_DS2431);
  EXPECT_EQ(record.getSerialNumber(), 0x1A2B3Cu);
  EXPECT_EQ(record.getMemRegionSize(0), 128u);
  EXPECT_EQ(access.prepared, 1);
  EXPECT_EQ(access.restored, 1);

  // Two chips, an empty line: the record stays as it was.
  for (const std::vector<Bytes>& devices : {std::vector<Bytes>{kDs2431A, kDs2431B}, std::vector<Bytes>{}}) {
    ScriptedAccess other;
    other.line->devices = devices;
    TEDSData untouched;
    EXPECT_EQ(other.identifyTEDS(untouched, 0, 2), devices.empty() ? WARNING_TEDS_NOT_FOUND : ERROR_TEDS_CRC);
    EXPECT_EQ(untouched.getTEDSType(), TEDSTYPE_NONE);
    EXPECT_EQ(other.restored, 1);
  }
}

TEST(TedsAccess, AChannelWithoutTedsIsNotTouched) {
  ScriptedAccess access;
  access.supported = false;
  access.line->devices = {kDs2431A};
  TEDSData record;
  std::vector<std::shared_ptr<TEDSData>> chain = {std::make_shared<TEDSData>()};
  EXPECT_EQ(access.identifyTEDS(record, 0, 1), ERROR_TEDS_NOT_SUPPORTED);
  EXPECT_EQ(access.identifyTEDSChain(chain, 0, 1), ERROR_TEDS_NOT_SUPPORTED);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(access.line->operations, 0);
  EXPECT_EQ(access.prepared, 0);
  EXPECT_EQ(access.restored, 0);
}

TEST(TedsAccess, EveryRoutedPathRestores) {
  for (int prepareResult : {static_cast<int>(ERR_SET_VALUE), -1}) {
    SCOPED_TRACE(prepareResult);
    ScriptedAccess access;
    access.prepareResult = prepareResult;
    access.line->devices = {kDs2431A};
    TEDSData record;
    // A routing warning lets the identification go on; an error ends it.
    EXPECT_EQ(access.identifyTEDS(record, 0, 3), prepareResult > 0 ? prepareResult : 0);
    std::vector<std::shared_ptr<TEDSData>> chain;
    // The chain stops at any routing answer.
    EXPECT_EQ(access.identifyTEDSChain(chain, 0, 3), prepareResult);
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(access.prepared, 2);
    EXPECT_EQ(access.restored, 2);
  }
}

TEST(TedsAccess, IdentifyAChainInSearchOrder) {
  ScriptedAccess access;
  access.line->devices = {kDs2431A, kDs2431B};
  std::vector<std::shared_ptr<TEDSData>> chain;
  EXPECT_EQ(access.identifyTEDSChain(chain, 0, 2), 0);
  ASSERT_EQ(chain.size(), 2u);
  // The codes first differ in bit 0 of byte 1 (0x3C against 0x01); the
  // search takes the 0 branch first.
  EXPECT_EQ(chain[0]->getROMCodeRaw(), kDs2431A);
  EXPECT_EQ(chain[1]->getROMCodeRaw(), kDs2431B);
  EXPECT_EQ(chain[1]->getSerialNumber(), 0x01u);
  EXPECT_GT(access.line->triplets, 0);
  EXPECT_EQ(access.restored, 1);

  ScriptedAccess single;
  single.line->devices = {kDs2431B};
  EXPECT_EQ(single.identifyTEDSChain(chain, 0, 2), 0);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(single.line->triplets, 0);

  ScriptedAccess empty;
  EXPECT_EQ(empty.identifyTEDSChain(chain, 0, 2), WARNING_TEDS_NOT_FOUND);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(empty.restored, 1);
}

TEST(TedsAccess, TheBridgeAddressAndTheBadPageList) {
  ScriptedAccess access;
  EXPECT_EQ(access.getDS2482Address(0, 3), std::make_pair(0x30, 0x80000));
  EXPECT_EQ(access.getReadFlags(), 0);
  for (std::uint32_t crc = 0; crc < 70; ++crc) access.addPageCRC(crc);
  ASSERT_EQ(access.pageCRCs().size(), teds::TEDSHWAccessCommon::kMaxPageCRCs);
  EXPECT_EQ(access.pageCRCs().front(), 6u);  // the six oldest dropped
  EXPECT_EQ(access.pageCRCs().back(), 69u);
  access.clearPageCRCs();
  EXPECT_TRUE(access.pageCRCs().empty());
}

}  // namespace
