// Property templates from the board listing and the overall result word.
#include <gtest/gtest.h>

#include "ApiLog.h"
#include "XMLResults.h"
#include "document_cache_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

// Checks how a property template is picked from the board listing, how single test results combine
// into one overall word, and how date and time nodes are appended. The template tests write a
// listing before they start the cache, so the look-ups run against that listing. The result and
// date tests need no cache and work on plain values and pugixml documents.
class XmlPropertyTemplateTest : public DocumentCacheFixture {
 protected:
  void installTemplates(const std::vector<std::string>& versions) {
    std::string listing = "<BoardListing><PropertyTemplate><BoardProperty>";
    for (const std::string& version : versions)
      listing += "<Properties Version='" + version + "' Tag='" + version + "'/>";
    writeLibraryFile("BoardListing.xml", listing + "</BoardProperty></PropertyTemplate></BoardListing>");
    startCache();
  }
  static std::string templateTag(int version) { return getPropertyTemplate(version).attribute("Tag").value(); }
};

// Versions are hexadecimal text: 161 is 0xA1 and picks 000A1, 160 picks 000A0. With -1 the highest
// number wins, 0xA1 over 0x9F (159), although 0009F comes last in the listing.
TEST_F(XmlPropertyTemplateTest, VersionsCompareAsNumbers) {
  installTemplates({"000A0", "000A1", "0009F"});
  EXPECT_EQ(templateTag(-1), "000A1");
  EXPECT_EQ(templateTag(161), "000A1");
  EXPECT_EQ(templateTag(160), "000A0");
  EXPECT_EQ(templateTag(1), "");
}

TEST_F(XmlPropertyTemplateTest, ALowerCaseVersionIsFound) {
  installTemplates({"000A0", "a1"});
  EXPECT_EQ(templateTag(-1), "a1");
  EXPECT_EQ(templateTag(0xA1), "a1");
}

TEST_F(XmlPropertyTemplateTest, NoListingNoTemplate) {
  EXPECT_FALSE(getPropertyTemplate(-1));
  startCache();
  EXPECT_FALSE(getPropertyTemplate(-1));
}

TEST(XmlOverallResult, RanksTheSingleResults) {
  // The rows fix the precedence: False beats Undone, Undone beats True, True beats NA, and
  // SetupError beats HardwareError, which beats OverLimit. An unrecognised word counts as False,
  // which outranks even SetupError.
  const struct {
    std::vector<std::string> results;
    const char* overall;
  } cases[] = {
      {{}, "NA"},
      {{"NA", "NA"}, "NA"},
      {{"True", "NA"}, "True"},
      {{"eTR_Success"}, "True"},
      {{"Undone", "False"}, "False"},
      {{"Undone", "eTR_Failure"}, "False"},
      {{"Undone", "True"}, "Undone"},
      {{"OverLimit", "HardwareError"}, "HardwareError"},
      {{"SetupError", "HardwareError"}, "SetupError"},
      {{"UnknownText", "SetupError"}, "False"},
  };
  for (const auto& c : cases) EXPECT_EQ(getOverallResult(c.results), c.overall) << testing::PrintToString(c.results);

  korva_test::CapturedDevLog log(LogDeveloperDebug);
  // Matching is case-sensitive: lower-case "true" is an unknown word, so it yields False and is
  // logged.
  EXPECT_EQ(getOverallResult({"true"}), "False");
  EXPECT_NE(log.all().find("Unknown Result: "), std::string::npos) << log.all();
}

TEST(XmlDateTimeNodes, AppendsAPairEachTime) {
  pugi::xml_document document;
  pugi::xml_node result = document.append_child("Result");
  addDateTimeNodes(result);
  addDateTimeNodes(result);
  // A null node is ignored, so the count below stays at 2.
  addDateTimeNodes(pugi::xml_node());
  EXPECT_EQ(std::distance(result.children("Date").begin(), result.children("Date").end()), 2);
  const std::string date = result.child_value("Date");
  const std::string time = result.child_value("Time");
  EXPECT_TRUE(date.size() == 10 && date[2] == '.' && date[5] == '.') << date;
  EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
}

TEST(XmlDateTimeNodes, ZeroPadsDayMonthAndTime) {
  std::tm local{};
  local.tm_mday = 7;
  local.tm_mon = 2;  // March
  local.tm_year = 2025 - 1900;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 2;
  pugi::xml_document document;
  pugi::xml_node result = document.append_child("Check");
  addDateTimeNodes(result, local);
  EXPECT_STREQ(result.child_value("Date"), "07.03.2025");
  EXPECT_STREQ(result.child_value("Time"), "09:05:02");
}

}  // namespace
