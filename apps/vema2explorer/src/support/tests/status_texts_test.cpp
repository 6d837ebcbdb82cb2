// The status tables and the helpers the window and its dialogs share.
#include "support/status_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "korva_test/plat_root.h"

namespace vema2explorer {
namespace {

// A code with a text of its own gives exactly that text, line breaks or markup included. Other
// codes give the general text with the number in decimal, sign kept, as for -1.
TEST(StatusTexts, StatusMessageText) {
  struct Case {
    std::int32_t code;
    std::string text;
  } cases[] = {
      {0, "Operation completed successfully!"},
      {2, "System error!\r\nlibvmpxi_api.so not found.\nThe application will terminate."},
      {10,
       "KORVA hardware is used by another application.\r\nVELMARIS Explorer will not be able to\r\ndisplay local KORVA "
       "boards."},
      {260108, "<html><b>Registry access error.<br/>Run the app as administrator and try again.</b></html>"},
      {12345, "Unknown error encountered!\r\nError code 12345."},
      {-1, "Unknown error encountered!\r\nError code -1."},
  };
  for (const Case& c : cases) EXPECT_EQ(statusMessageText(c.code), c.text) << c.code;
}

// Both strings are read as hexadecimal numbers, and the result tells how the candidate stands to
// the reference: 1A is 26 and 1B is 27, so the candidate 1B is "Newer". A 0x prefix, a leading
// blank and the letters' case make no difference, and reading stops at the first character that is
// no digit, so "10rc" equals "10".
TEST(StatusTexts, CompareVersions) {
  struct Case {
    const char* reference;
    const char* candidate;
    // No value stands for a string without leading hexadecimal digits: the call returns false.
    std::optional<std::string> result;
  } cases[] = {
      {"1A", "1B", "Newer"},
      {"1B", "1A", "Older"},
      {"0x10", "10", "Current"},
      {" 2f", "2F", "Current"},
      {"10rc", "10", "Current"},
      {"GG", "1", std::nullopt},
      {"1", "", std::nullopt},
      // Versions are words: at and above 0x80000000 they are still larger.
      {"7FFFFFFF", "90000000", "Newer"},
      {"90000000", "7FFFFFFF", "Older"},
      {"0", "FFFFFFFF", "Newer"},
      {"80000000", "80000000", "Current"},
  };
  for (const Case& c : cases) {
    // The preset text shows that a failed comparison leaves the caller's string alone.
    std::string result = "untouched";
    bool read = compareVersions(c.reference, c.candidate, result);
    EXPECT_EQ(read, c.result.has_value()) << c.reference << " " << c.candidate;
    EXPECT_EQ(result, c.result.value_or("untouched")) << c.reference << " " << c.candidate;
  }
}

// The root element's attribute comes first, then a child element of that name: with 7 in the
// attribute and 42 in the element the answer is 7. An attribute on a child does not count.
// Fractions are cut off, not rounded, so 95.7 gives 95. Whatever yields no usable number, be it
// missing, empty, negative or too large for the result type like 1e300, gives 213.
TEST(StatusTexts, EstimatedUpdateTime) {
  struct Case {
    const char* xml;
    std::int32_t seconds;
  } cases[] = {
      {"<r EstimatedUpdateTime=\"95.7\"/>", 95},
      {"<?xml version=\"1.0\"?><!-- c --><r EstimatedUpdateTime=\"30\"><c EstimatedUpdateTime=\"5\"/></r>", 30},
      {"<r><c EstimatedUpdateTime=\"5\"/></r>", 213},
      // The device library's own form.
      {"<Firmware><InstalledVersion>10</InstalledVersion><EstimatedUpdateTime>42.9</EstimatedUpdateTime></Firmware>",
       42},
      {"<r EstimatedUpdateTime=\"7\"><EstimatedUpdateTime>42</EstimatedUpdateTime></r>", 7},
      {"<r><EstimatedUpdateTime/></r>", 213},
      {"", 213},
      {"no xml at all <", 213},
      {"<r EstimatedUpdateTime=\"soon\"/>", 213},
      {"<r EstimatedUpdateTime=\"-4\"/>", 213},
      {"<r EstimatedUpdateTime=\"1e300\"/>", 213},
  };
  for (const Case& c : cases) EXPECT_EQ(getEstimatedUpdateTime(c.xml), c.seconds) << c.xml;
}

// The listing's two errors: a missing listing is a missing file, an
// unreadable one a parse error.
TEST(StatusTexts, FirmwareResultsAndTheirTexts) {
  // An update result is first mapped to a message code, then the code to its text. Several results
  // may share a code, as 260009 and -260002 do with 3004. The sign matters: 260002 is not in the
  // mapping and falls to code 1, the internal error.
  struct Case {
    std::int32_t result;
    std::int32_t code;
    std::string text;
  } cases[] = {
      {0, 0, ""},
      {260003, 3005, "Accessing firmware file failed."},
      {260009, 3004, "Firmware file not found!"},
      {260010, 3003, "Error parsing firmware listing XML."},
      {-260002, 3004, "Firmware file not found!"},
      {-260005, 3006, "Unknown board model."},
      {-260006, 3007, "Selected firmware revision not found."},
      {-1, 1, "An internal error occurred."},
      {260002, 1, "An internal error occurred."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapFirmwareUpdateResult(c.result), c.code) << c.result;
    EXPECT_EQ(getFirmwareMessage(mapFirmwareUpdateResult(c.result)), c.text) << c.result;
  }
}

// Without a bound device library (this program binds none) every code
// outside the utility library's table is named by its number; the window's
// host tests check the library's texts.
TEST(StatusTexts, CodeNamesForTheFailureTexts) {
  // 700020 still has a name and 700021 is already given as a number. A number keeps its sign.
  const struct {
    std::int32_t code;
    const char* name;
  } cases[] = {
      {700008, "ERR_UNI_OSAL_ETIMEOUT"},
      {700020, "ERR_UNI_OSAL_ECOMMAND"},
      {0, "ERR_UNI_OSAL_OK"},
      {700000, "ERR_UNI_OSAL_BASE"},
      {4002, "4002"},
      {700021, "700021"},
      {260106, "260106"},
      {-330211, "-330211"},
  };
  for (const auto& c : cases) EXPECT_EQ(uniOsalErrorName(c.code), c.name) << c.code;
}

// Every \r and every \n becomes one blank, so a \r\n pair leaves two and the length stays the
// same.
TEST(StatusTexts, FlattenLineBreaks) { EXPECT_EQ(flattenLineBreaks("a\r\nb\nc\r"), "a  b c "); }

// Only this test needs the platform's folders, so the others do without the fixture.
class UniqueTempPath : public korva_test::PlatRootFixture {};

TEST_F(UniqueTempPath, NamesANewEntryOfThePlatformTemporaryFolder) {
  std::string first = makeUniqueTempPath();
  std::string second = makeUniqueTempPath();
  std::filesystem::path path(first);
  EXPECT_EQ(path.parent_path(), root() / "Temp");
  // Four groups of four lowercase hexadecimal digits, in the form 0123-4567-89ab-cdef. The whole
  // name has to match, so an extension would fail.
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("[0-9a-f]{4}(-[0-9a-f]{4}){3}"))) << first;
  // The names differ although nothing was created under the first one.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace vema2explorer
