// The calibration of the 4130 LV's EEPROM defaults as the assembled library
// takes it: the listing's two defaults hold a complete calibration (every
// range and calibrated rate of every channel, within plausible bounds), the
// split of the base document gives the self-calibration section a document
// of its own, the board selects its calibration nodes there, and a host
// reads the self-calibration through the XML interface.
#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"
#include "simulated_library.h"

namespace {

using Simulated4130LvCalibration = korva_test::SimulatedLibraryFixture;

constexpr int kChannels = 8;

// A missing child is recorded as a failure but does not stop the test. A missing or empty entry
// comes back as NAN, for which the callers' EXPECT_NEAR, EXPECT_LE and EXPECT_EQ fail too, so a
// gap can never pass as a zero offset.
double number(const pugi::xml_node& node, const char* child) {
  const pugi::xml_node entry = node.child(child);
  EXPECT_TRUE(entry) << node.name() << "/" << child;
  return entry.text().as_double(NAN);
}

// The values of the "ID<n>" children of a list, n counting from 0 in
// document order; a gap or another name fails.
std::vector<double> idList(const pugi::xml_node& list) {
  std::vector<double> values;
  for (pugi::xml_node entry : list.children()) {
    // The value is pushed after this check, so the current size is the ID expected next. A missing
    // list gives an empty vector, which the callers' size assertions catch.
    EXPECT_EQ(std::string(entry.name()), "ID" + std::to_string(values.size())) << list.path();
    values.push_back(entry.text().as_double(NAN));
  }
  return values;
}

TEST(Listing4130LvCalibration, BothDefaultsHoldACompleteCalibration) {
  pugi::xml_document listing;
  ASSERT_TRUE(listing.load_file(KORVA_LISTING_FOLDER "/BoardListing.xml"));
  for (const char* name : {"KORVA-4130-LV", "KORVA-4130-LV-L1B"}) {
    SCOPED_TRACE(name);
    const pugi::xml_node entry =
        listing.select_node((std::string("//BaseEEPromDefault/BaseEEPROM[@Name='") + name + "']").c_str()).node();
    ASSERT_TRUE(entry);
    const pugi::xml_node method = entry.first_element_by_path("CalMethod/AI_ADC");
    const std::vector<double> ranges = idList(method.child("Range"));
    ASSERT_EQ(ranges.size(), 14u);
    // Default is an index into the list, not a range value. Without the attribute, -1 converts to
    // a huge index and at() throws, which fails the test.
    EXPECT_EQ(ranges.at(method.child("Range").attribute("Default").as_int(-1)), 10.0);
    const std::vector<double> rates = idList(method.child("SampleRate"));
    ASSERT_GE(rates.size(), 6u);
    EXPECT_EQ(rates.front(), 1.0);
    EXPECT_EQ(rates.back(), 200000.0);
    // Strictly ascending rates also keep the step d below positive.
    for (std::size_t m = 1; m < rates.size(); ++m) EXPECT_LT(rates[m - 1], rates[m]) << "ascending";
    // The fallback 99 makes a missing attribute fail as long as the list has fewer than 100 rates.
    EXPECT_LT(method.child("SampleRate").attribute("Default").as_uint(99), rates.size());
    for (std::size_t m = 0; m < rates.size(); ++m) {
      const pugi::xml_node coefficients = method.child("Gain").child(("CoeffSR_ID" + std::to_string(m)).c_str());
      ASSERT_EQ(idList(coefficients).size(), 3u) << m;
      // The polynomial stays near 1 up to the next calibrated rate.
      if (m + 1 == rates.size()) continue;
      // The correction is a cubic in the distance from the calibrated rate, with the constant term
      // fixed at 1. The distance to the next rate is the far end of its span: with d = 1000, a
      // linear coefficient of 1e-6 alone would use up the tolerance of 1e-3. The last rate has no
      // successor, so only its coefficient count is checked.
      const double d = rates[m + 1] - rates[m];
      const std::vector<double> c = idList(coefficients);
      EXPECT_NEAR(1 + c[0] * d + c[1] * d * d + c[2] * d * d * d, 1.0, 1e-3) << m;
    }

    for (int ch = 0; ch < kChannels; ++ch) {
      SCOPED_TRACE(ch);
      const std::string ai = "AI" + std::to_string(ch);
      const pugi::xml_node adc = entry.child("BaseCal").child(ai.c_str()).child("ADC");
      EXPECT_TRUE(entry.child("BaseCal").child(ai.c_str()).child("CMRCap")) << "kept";
      for (std::size_t k = 0; k < ranges.size(); ++k) {
        const pugi::xml_node point = adc.child("Range").child(("ID" + std::to_string(k)).c_str());
        EXPECT_NEAR(number(point, "Gain"), 1.0, 0.005) << k;
        // The offset limit scales with the range, so the range of 10.0 allows 1e-3.
        EXPECT_LE(std::fabs(number(point, "Offset")), 1e-4 * ranges[k]) << k;
        EXPECT_LE(std::fabs(number(point, "OffsetAC")), 1e-4 * ranges[k]) << k;
        for (const char* poti : {"GainDAC", "OffsetPoti", "OffsetPotiAC"}) {
          // The window is 128 plus or minus 32. A missing entry reads as -1 and falls outside it.
          const int wiper = point.child(poti).text().as_int(-1);
          EXPECT_TRUE(wiper >= 96 && wiper <= 160) << k << " " << poti << " " << wiper;
        }
        const pugi::xml_node self = entry.child("SelfCal")
                                        .child(ai.c_str())
                                        .first_element_by_path(("ADC/Range/ID" + std::to_string(k)).c_str());
        // The self-calibration defaults must be neutral. Exact comparison is fine because 1 and 0
        // have exact double representations.
        EXPECT_EQ(number(self, "Gain"), 1.0) << k;
        EXPECT_EQ(number(self, "Offset"), 0.0) << k;
        EXPECT_EQ(number(self, "OffsetAC"), 0.0) << k;
      }
      for (std::size_t m = 0; m < rates.size(); ++m) {
        const pugi::xml_node point = adc.child("SampleRate").child(("ID" + std::to_string(m)).c_str());
        EXPECT_NEAR(number(point, "Gain"), 1.0, 0.005) << m;
        // Rate points carry no range of their own; the limit is the one that applies to the
        // default range of 10.0.
        EXPECT_LE(std::fabs(number(point, "Offset")), 1e-4 * 10.0) << m;
      }
    }
  }
}

TEST_F(Simulated4130LvCalibration, TheSelfCalibrationHasADocumentOfItsOwnWhereTheBoardSelectsIt) {
  const auto board = getBoardMgr().part<BoardFacetAccess>(0);
  const auto base = board->getBaseE2PromXML();
  const auto selfCal = board->getSelfCalE2PromXML();
  ASSERT_TRUE(base && selfCal);
  const pugi::xml_node baseRoot = base->document_element();
  const pugi::xml_node selfRoot = selfCal->document_element();
  // The section must have moved out of the base document, not merely been copied; the base
  // calibration has to stay, checked down to the last channel.
  EXPECT_FALSE(baseRoot.child("SelfCal"));
  EXPECT_FALSE(baseRoot.first_element_by_path("BoardInfo/SelfCal"));
  EXPECT_TRUE(baseRoot.first_element_by_path("BaseCal/AI7/ADC/SampleRate"));
  // Compared as text, so the number of digits counts; a missing path yields an empty string and
  // fails.
  EXPECT_STREQ(selfRoot.first_element_by_path("BoardInfo/SelfCal/FeatureSet").child_value(), "00000000");
  ASSERT_TRUE(selfRoot.child("SelfCal"));
  EXPECT_FALSE(selfRoot.child("BaseCal"));

  // pugixml compares node identity, not content, so an equal node in another copy of the document
  // would fail here.
  EXPECT_EQ(board->getBaseCalNode(), baseRoot.child("BaseCal"));
  EXPECT_EQ(board->getSelfCalNode(), selfRoot.child("SelfCal"));

  // A host reads the nodes of the self-calibration document.
  char target[] = "BoardId0/BaseEEPROMSelfCal";
  // The last channel and the last of the 14 ranges, numbered 0 to 13.
  char item[] = "SelfCal/AI7/ADC/Range/ID13";
  std::vector<char> answer(4096);
  ASSERT_EQ(VeMaGetParamXML_str(target, item, answer.data(), static_cast<std::uint32_t>(answer.size())), 0);
  pugi::xml_document read;
  ASSERT_TRUE(read.load_string(answer.data())) << answer.data();
  // The answer's root is the requested node itself, without the path above it.
  const pugi::xml_node point = read.first_child();
  EXPECT_STREQ(point.name(), "ID13") << answer.data();
  // These are text comparisons, so "1.0" would fail here although the numeric check of the listing
  // accepts it.
  EXPECT_STREQ(point.child_value("Gain"), "1");
  EXPECT_STREQ(point.child_value("Offset"), "0");
  EXPECT_STREQ(point.child_value("OffsetAC"), "0");
}

}  // namespace
