// The page numbers of the "TedsMem" items (reading the number out of the
// item, finding its region over the chips' layouts) and the handlers over a
// recording TEDS access: what a failed read and a bad value leave written.
#include <gtest/gtest.h>

#include <memory>

#include "ApiErrorCodes.h"
#include "BoardBackendInterfaces.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess.h"
#include "TedsMemCommands.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"

namespace {

// The start value -7 shows whether the number was written: "TedsMemX" matches up to the X,
// converts nothing and must leave -7 in place.
TEST(TedsMemItems, TheNumberIsReadWithoutRegardToCase) {
  struct Case {
    const char* item;
    int count;
    int number;
  };
  const Case cases[] = {
      {"TedsMem2", 1, 2}, {"TEDSMEM2", 1, 2}, {"tedsmem12", 1, 12}, {"TedsMemX", 0, -7}, {"TedsMem-1", 1, -1},
  };
  for (const Case& c : cases) {
    int number = -7;
    EXPECT_EQ(scanItemNumber("tedsmem%d", c.item, number), c.count) << c.item;
    EXPECT_EQ(number, c.number) << c.item;
  }
  int number = 0;
  EXPECT_EQ(scanItemNumber("tedsmem%d", nullptr, number), 0);
  EXPECT_EQ(scanItemNumber(nullptr, "TedsMem1", number), 0);
  // The item ends where the number should start, which sscanf reports as EOF, a negative value, so
  // the check is for less than 1 and not for 0.
  EXPECT_LT(scanItemNumber("tedsmem%d", "TedsMem", number), 1);
}

TEST(TedsMemItems, PagesCountOverAllRegions) {
  TEDSData ds2430a, ds2433, unsupported, untyped;
  ds2430a.setTEDSType(TEDSTYPE_DS2430A);
  ds2433.setTEDSType(TEDSTYPE_DS2433);
  unsupported.setTEDSType(TEDSTYPE_UNSUPPORTED);
  using Found = std::pair<unsigned, unsigned>;
  EXPECT_EQ(findTEDSPage(ds2430a, 0), Found(0, 0));
  // Region 0 of this chip holds a single page, so page 1 is already page 0 of the next region.
  EXPECT_EQ(findTEDSPage(ds2430a, 1), Found(1, 0));
  EXPECT_EQ(findTEDSPage(ds2430a, 2), Found(2, 0));
  EXPECT_EQ(findTEDSPage(ds2433, 15), Found(0, 15));
  // Pages 0 to 15 fill the only region, so 16 gives an index equal to the region count, meaning
  // not found.
  EXPECT_EQ(findTEDSPage(ds2433, 16), Found(1, 0));
  // This is the page that "TedsMem-1" turns into after the conversion to unsigned.
  EXPECT_EQ(findTEDSPage(ds2433, 0xFFFFFFFFu), Found(1, 0));
  EXPECT_EQ(findTEDSPage(unsupported, 0), Found(0, 0));
  // A record without a type has no regions, so index 0 is the not-found answer here and not a hit.
  EXPECT_EQ(findTEDSPage(untyped, 3), Found(0, 0));
}

}  // namespace

namespace {

using Bytes = std::vector<std::uint8_t>;

// A board's TEDS access that hands out a DS2431 record of 0x11 bytes, or
// fails its read, and keeps what it is asked to write.
class RecordingAccess : public teds::IfTEDSHWAccess {
 public:
  // Set by a test before it calls a handler. A positive value also makes readTEDS leave shorter
  // content.
  int readResult = 0;
  int reads = 0, writes = 0;
  // Holds region 0 as passed to the latest write.
  Bytes written;

  int identifyTEDS(IfTEDSData&, std::uint32_t, std::uint32_t) override { return 0; }
  int identifyTEDSChain(std::vector<std::shared_ptr<TEDSData>>&, std::uint32_t, std::uint32_t) override { return 0; }
  int readTEDS(std::shared_ptr<TEDSData> record, std::uint32_t, std::uint32_t, std::int32_t) override {
    ++reads;
    // Setting the type lays out the regions with empty data entries, so it comes before the data
    // is stored.
    record->setTEDSType(TEDSTYPE_DS2431);
    // A failed read may leave part of the content behind.
    record->setMemRegionData(0, readResult > 0 ? Bytes(40, 0x22) : Bytes(128, 0x11));
    return readResult;
  }
  int readTEDSChain(std::vector<std::shared_ptr<TEDSData>>&, std::uint32_t, std::uint32_t, std::int32_t) override {
    return 0;
  }
  int writeTEDS(std::shared_ptr<IfTEDSData> record, std::uint32_t, std::uint32_t, std::int32_t) override {
    ++writes;
    written = record->getMemRegionData(0);
    return 0;
  }
  std::pair<std::int32_t, std::int32_t> getDS2482Address(std::uint32_t, std::uint32_t) override { return {0x30, 0}; }
  std::int32_t getReadFlags() override { return 0; }
  int writeIOPorts(std::shared_ptr<IfTEDSData>, std::uint32_t, std::uint32_t, const IOPortsData&) override { return 0; }
};

class TedsMemHandlers : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
    // The factory is set before createAll builds the backends of board 0. It hands out the
    // fixture's own object, so the counters a test looks at are the ones the handlers change.
    backendFactories().tedsHWAccess.setDefault([this](int) { return access; });
    backends(0).getBackends()->createAll(0);
  }
  TargetInfo board{0, 0, "", ""};
  TargetInfo channel{TargetKind::AI, 2, "", ""};
  std::shared_ptr<RecordingAccess> access = std::make_shared<RecordingAccess>();
};

// 32 pairs make 64 digits, the exact length for one 32-byte page of the DS2431.
std::string hexPage(const char* pair) {
  std::string text;
  for (int i = 0; i < 32; ++i) text += pair;
  return text;
}

TEST_F(TedsMemHandlers, AFailedReadIsAnsweredAndNothingWritten) {
  access->readResult = ERROR_TEDS_COMMUNICATION;
  // Page 0 is chosen because the partial content covers it completely.
  EXPECT_EQ(SetTEDSTedsMem_Str(board, channel, "TedsMem0", hexPage("ab").c_str()), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(access->writes, 0);

  access->readResult = 0;
  ASSERT_EQ(SetTEDSTedsMem_Str(board, channel, "TedsMem1", hexPage("ab").c_str()), 0);
  ASSERT_EQ(access->writes, 1);
  Bytes expected(128, 0x11);
  // Page 1 is bytes 32 to 63. The rest must still be 0x11, which shows that the setter changes one
  // page within the content it has read.
  std::fill(expected.begin() + 32, expected.begin() + 64, 0xAB);
  EXPECT_EQ(access->written, expected);
}

TEST_F(TedsMemHandlers, AValueThatIsNoHexTextIsRefusedBeforeTheSensorIsRead) {
  for (const char* value : {"ZZ", "0x", "1 2", "g0"}) {
    // Zeros fill the value up to 64 characters, so its length is right and only the bad character
    // can cause the refusal: "1 2" gets 61 zeros.
    std::string text = value + std::string(64 - std::string(value).size(), '0');
    EXPECT_EQ(SetTEDSTedsMem_Str(board, channel, "TedsMem1", text.c_str()), ERROR_TEDS_DATA_INVALID) << value;
  }
  // The access object was there to be used, so a count of 0 shows that the text check comes before
  // the read.
  EXPECT_EQ(access->reads, 0);
  EXPECT_EQ(access->writes, 0);
  // Other kinds of target have no TEDS; no value at all is no value.
  const TargetInfo counter{TargetKind::CNT, 0, "", ""};
  EXPECT_EQ(SetTEDSTedsMem_Str(board, counter, "TedsMem1", hexPage("00").c_str()), ERROR_TEDS_NOT_SUPPORTED);
  // The old text has to be gone although the call is refused, because the getter clears the answer
  // before it checks the kind.
  std::string answer = "kept?";
  EXPECT_EQ(GetTEDSTedsType_Str(board, counter, "TedsType", answer), ERROR_TEDS_NOT_SUPPORTED);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(SetTEDSTedsMem_Str(board, channel, "TedsMem1", nullptr), ERROR_TEDS_DATA_INVALID);
  EXPECT_EQ(access->reads, 0);
}

}  // namespace
