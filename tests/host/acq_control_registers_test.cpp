// The acquisition control registers of a simulated 4130 LV through the
// exports, with the acquisition clock routed from the board's own PLL or
// from outside: the ADC control word (BAR1 0x7C) selects the acquisition
// clock and bypasses the data latch on an external clock, and the start
// delay (BAR1 0x84, bits 16 to 31) is written only while the board makes
// its own clock. The listing of the test offers the external sources on
// the clock route and a start delay in steps of 0.125 ms.
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

uint32_t bar1(uint32_t offset) {
  const NumberAnswer answer = getNumber(0, bar1Register(offset));
  EXPECT_EQ(answer.result, ERR_NONE) << std::hex << offset;
  return static_cast<uint32_t>(answer.value);
}

// The built listing with the 4130 LV's clock route and start delay replaced.
std::string listingWithExternalClock() {
  const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
  pugi::xml_document listing;
  EXPECT_TRUE(listing.load_file((folder / "BoardListing.xml").c_str()));
  const pugi::xml_node board = listing.select_node("//Board[@BoardName='4130-LV']").node();
  pugi::xml_node properties = board.select_node(".//AcquisitionProperties").node();
  pugi::xml_node acq = properties.child("AcqProp");
  EXPECT_TRUE(properties && acq) << "the built listing no longer describes the 4130 LV";
  properties.remove_child("AcqClk");
  acq.remove_child("StartDelay");
  pugi::xml_document fragment;
  EXPECT_TRUE(fragment.load_string(
      "<AcqClk><Source Default='1'><ID0>TRIG1</ID0><ID1>PLL_CLK</ID1><ID2>EXT_CLK</ID2><ID3>EXT_TRG</ID3></Source>"
      "<Inverted Default='0'><ID0>False</ID0><ID1>True</ID1></Inverted></AcqClk>"
      "<StartDelay Unit='ms' Resolution='0.125' Default='0' ProgMin='0' ProgMax='60'><ID0>0</ID0></StartDelay>"));
  properties.append_copy(fragment.child("AcqClk"));
  acq.append_copy(fragment.child("StartDelay"));
  std::ostringstream text;
  listing.save(text);
  return text.str();
}

struct ClockCase {
  const char* source;
  uint32_t adcControl;
  uint32_t startDelay;  // bits 16 to 31 of 0x84
};

void PrintTo(const ClockCase& c, std::ostream* os) { printCase(os, {c.source}); }

class AcqClockSource : public HostTest, public ::testing::WithParamInterface<ClockCase> {
 protected:
  bool runWithExternalClockListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                              {{"BoardListing.xml", listingWithExternalClock()},
                               {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

// A master starting on internal signal 1: bits 0, 7 and 12; an external
// clock adds the clock select (bit 16) and the data-latch bypass (bit 17).
TEST_P(AcqClockSource, DecidesTheClockBitsAndTheStartDelay) {
  if (runWithExternalClockListing()) return;
  const ClockCase& c = GetParam();
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "OperationMode", "Master"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "StartCondition", "IntSig1"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "StartDelay", "1 ms"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqClk", "Source", c.source), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AcqClk", "Source").text, c.source);

  api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0);
  EXPECT_EQ(bar1(0x7C), c.adcControl);
  EXPECT_EQ(bar1(0x84) >> 16, c.startDelay);
}

INSTANTIATE_TEST_SUITE_P(Sources, AcqClockSource,
                         ::testing::Values(
                             // 1 ms in steps of 0.125 ms: 8.
                             ClockCase{"PLL_CLK", 0x1081, 8}, ClockCase{"EXT_CLK", 0x31081, 0},
                             ClockCase{"EXT_TRG", 0x31081, 0}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
