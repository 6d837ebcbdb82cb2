// The check-result formatters over small check documents: result words,
// labels, the measurement lines and their numbers, also under a locale
// with a decimal comma.
#include "report/check_result_formatters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "report_outline.h"

namespace {

// The rows of a formatter over the first element of `xml`.
template <typename Formatter>
ReportItemPtr formatted(const std::string& xml) {
  // The document lives only inside this function. The rows can be returned because they hold their
  // own strings and no nodes.
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  // format() has to run before the return, while the nodes it reads still exist.
  return Formatter(document.document_element()).format();
}

using report_test::outline;

// The table mixes letter cases on purpose. "passed" is the word shown, not one that is read, so it
// falls to " NOT APPLICABLE" like the empty text.
TEST(ResultDisplayText, WordsIgnoringCase) {
  const struct {
    const char* passed;
    const char* shown;
  } cases[] = {
      {"true", " PASSED"},
      {"TRUE", " PASSED"},
      {"false", " FAILED!!"},
      {"ETR_FAILURE", " FAILED!!"},
      {"Timeout", " TIMEOUT"},
      {"undone", " NOT PERFORMED"},
      {"overlimit", " CALIBRATION ERROR"},
      {"SetupError", " CONFIG ERROR"},
      {"hardwareerror", " HARDWARE FAILURE"},
      {"na", " NOT APPLICABLE"},
      {"", " NOT APPLICABLE"},
      {"passed", " NOT APPLICABLE"},
  };
  // The input word is printed on a failure, as the loop would otherwise not show which case it
  // was.
  for (const auto& c : cases) EXPECT_EQ(resultDisplayText(c.passed), c.shown) << c.passed;
}

// The expected texts fix the six decimals and the unit as well as the number: 3 - 1 without units
// is "2.000000 " with its closing blank.
TEST(NumberTexts, LimitsAndErrors) {
  const struct {
    const char* what;
    // A function and not a finished text, so each case can choose what it calls and the call
    // happens inside the loop.
    std::function<std::string()> text;
    const char* expected;
  } cases[] = {
      {"lower, percent", [] { return lowerLimitText("2 V", "5 %"); }, "1.900000 V"},
      {"upper, percent", [] { return upperLimitText("2 V", "5 %"); }, "2.100000 V"},
      {"lower, absolute", [] { return lowerLimitText("2 V", "0.1 V"); }, "1.900000 V"},
      {"upper, absolute", [] { return upperLimitText("2 V", "0.1 V"); }, "2.100000 V"},
      {"error with a decimal comma", [] { return errorText("2 V", "1,95 V"); }, "0.050000 V"},
      {"error in the second unit", [] { return errorText("2", "2.5 mV"); }, "-0.500000 mV"},
      {"error without units", [] { return errorText("3", "1"); }, "2.000000 "},
      {"empty measured value", [] { return errorText("2 V", ""); }, "NA"},
      {"word as true value", [] { return errorText("high", "1 V"); }, "NA"},
      {"limit no number", [] { return lowerLimitText("2 V", "wide"); }, "NA"},
      {"true value empty", [] { return upperLimitText("", "5 %"); }, "NA"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}

// The explorer runs with the user's locale; the numbers must not follow it.
TEST(NumberTexts, ACommaLocaleDoesNotChangeTheDecimalPoint) {
  // With a null pointer setlocale only asks for the current locale. The answer is copied because a
  // later call may overwrite the buffer it points to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // An unavailable locale ends the test here, since the checks below would pass without proving
  // anything. setlocale changes nothing when it fails, so nothing has to be restored on that way
  // out.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates de_DE.UTF-8";
  char probe[16];
  // snprintf follows the C locale, so "1,5" proves that the comma is in force before the
  // formatters are called.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale is in force";
  EXPECT_EQ(lowerLimitText("2 V", "5 %"), "1.900000 V");
  EXPECT_EQ(upperLimitText("2 V", "5 %"), "2.100000 V");
  // The comma in the input is read as a decimal point while the output keeps its point: 2 - 1.95 =
  // 0.05.
  EXPECT_EQ(errorText("2 V", "1,95 V"), "0.050000 V");
  // The locale belongs to the whole process; left in place, it would reach the tests that run
  // after this one. The checks above are EXPECT and not ASSERT, so a failure there still gets to
  // this line.
  std::setlocale(LC_ALL, before.c_str());
}

// The devices that give rows and the children that must not are in one document, so the outline
// also proves the order and that nothing else slipped in.
TEST(CheckFormatters, CheckAndDeviceResults) {
  // "ID3" has a device name but no "Passed", so it shows as "EmptyState" and yet keeps its
  // "Offset" row. "ID2" is the reverse: a result without a device name gives "EmptyNode".
  // "Summary", "id5" and "I" fail the prefix test, and the text and the comment are no elements.
  EXPECT_EQ(outline(formatted<BalanceCheckFormatter>(
                "<Check Target='Base' Passed='overlimit'>"
                "<ID0 Device='Ch1' Range='10 V' Passed='ETR_FAILURE'/>"
                "<ID1 Device=' excitation ' Range='10 V' Passed='true'/>"
                "<ID2 Passed='true'/>"
                "<ID3 Device='Ch4'><Offset RefValRaw='0 V' RawMeas='0 V'>x</Offset></ID3>"
                "<ID4/>"
                "<Summary Device='Ch9' Passed='true'/>"
                "<id5 Device='Ch5' Passed='true'/>"
                "<I Device='Ch6' Passed='true'/>"
                "text<!-- note -->"
                "</Check>")),
            "Base= CALIBRATION ERROR\n"
            "  Ch1 10 V= FAILED!!\n"
            "  EXC 10 V= PASSED\n"
            "  EmptyNode= PASSED\n"
            "  EmptyState=\n"
            "    Offset=         x (True Value: 0 V, Test Result: 0 V, Lower Limit: NA, Upper Limit: NA, Error: "
            "0.000000 V)\n"
            "  EmptyState=\n");
  // The same missing "Passed" on the check itself gives a word, not "EmptyState".
  EXPECT_EQ(formatted<LegacyCheckFormatter>("<Check Target='Con'/>")->result, " NOT APPLICABLE");
}

// One measurement per case, wrapped in the same check and device, so a wrong line can only come
// from the measurement or its formatter.
TEST(CheckFormatters, MeasurementLines) {
  const struct {
    const char* what;
    // Holds one instance of the `formatted` template, which lets a case choose its formatter at
    // run time.
    std::function<ReportItemPtr(const std::string&)> format;
    const char* measurement;
    const char* line;
  } cases[] = {
      {"balance, six characters right-aligned", formatted<BalanceCheckFormatter>,
       "<Offset RefValRaw='2 V' RawMeas='1,95 V' Limit='5 %'>0.05 V</Offset>",
       "    0.05 V (True Value: 2 V, Test Result: 1,95 V, Lower Limit: 1.900000 V, Upper Limit: 2.100000 V, Error: "
       "0.050000 V)"},
      {"balance, a long text is not cut", formatted<BalanceCheckFormatter>,
       "<Offset RefValRaw='2 V' RawMeas='2 V' Limit='NA'>0.123456789 V</Offset>",
       "0.123456789 V (True Value: 2 V, Test Result: 2 V, Lower Limit: NA, Upper Limit: NA, Error: 0.000000 V)"},
      {"balance, empty measured value", formatted<BalanceCheckFormatter>,
       "<Offset RefValRaw='2 V' RawMeas='' Limit='0.1 V'>m</Offset>",
       "         m (True Value: 2 V, Test Result: , Lower Limit: 1.900000 V, Upper Limit: 2.100000 V, Error: NA)"},
      {"self adjustment, gain", formatted<SelfJustageCheckFormatter>,
       "<Gain New_Gain='1.01' Limit='2 %' Meas_Gain='1.02' Old_Gain='1.00'>ignored</Gain>",
       "      1.01 (Limit: 2 %, Meas Gain: 1.02, Prev Gain: 1.00)"},
      {"self adjustment, against the own text", formatted<SelfJustageCheckFormatter>,
       "<Offset RefValRaw='1 mV' Limit='NA'>0.5 mV</Offset>",
       "    0.5 mV (True Value: 1 mV, Test Result: , Lower Limit: NA, Upper Limit: NA, Error: 0.500000 mV)"},
      {"legacy with limit and raw value", formatted<LegacyCheckFormatter>,
       "<Offset Limit='0.1 V' RawMeas='1.95 V'>ok</Offset>", "ok (Limit: 0.1 V RawMeas: 1.95 V)"},
      {"legacy with all values", formatted<LegacyCheckFormatter>,
       "<Offset Limit='0.1 V' RawMeas='1.95 V' RefValRaw='2 V'>ok</Offset>",
       "ok (Limit: 0.1 V RawMeas: 1.95 V RefValRaw: 2 V)"},
      {"legacy without limit", formatted<LegacyCheckFormatter>, "<Offset RawMeas='1.95 V'>ok</Offset>", "ok"},
      {"AI, three lines", formatted<AICheckFormatter>, "<Gain RefValRaw='2 V' RawMeas='1,95 V' Limit='5 %'>G</Gain>",
       "         G\n    True Value: 2 V, Test Result: 1,95 V,\n    Lower Limit: 1.900000 V, Upper Limit: 2.100000 V, "
       "Error: 0.050000 V"},
      {"AI, three lines with offset", formatted<AICheckFormatter>,
       "<Gain RefValRaw='2 V' RawMeas='2 V' OffsetCorrected='1.99 V'>G</Gain>",
       "         G\n    True Value: 2 V, Test Result: 2 V, Offset Corrected: 1.99 V,\n    Lower Limit: NA, Upper "
       "Limit: NA, Error: 0.000000 V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "Device" must be filled for the AI cases, as AICheckFormatter makes no row without it; the
    // "ID0" name serves the other formatters.
    const ReportItemPtr check =
        c.format(std::string("<Check Target='T'><ID0 Device='Ch1' Passed='true'>") + c.measurement + "</ID0></Check>");
    // ASSERT, because the next lines index into the children and an empty vector must not be read.
    ASSERT_EQ(check->children.size(), 1u);
    ASSERT_EQ(check->children[0]->children.size(), 1u);
    EXPECT_EQ(check->children[0]->children[0]->result, c.line);
  }
}

TEST(CheckFormatters, AIDevicesByDeviceAndName) {
  EXPECT_EQ(outline(formatted<AICheckFormatter>(
                "<Check Target='AI' Passed='false'>"
                "<ID0 Device='IEPEBias' Passed='true'><Bias RawMeas='11 V' Limit='12 V'>x</Bias></ID0>"
                "<ID1 Device=' Ch2 ' Range='1 V' Passed='true'/>"
                "<Temperature Device='Sensor'>31.5 degC</Temperature>"
                "<ID2 Passed='true'/>"
                "</Check>")),
            "AI= FAILED!!\n"
            "  IEPEBias= PASSED\n"
            "    Bias=           (Test Result: 11 V, Limit: 12 V, Error: 1.000000 V)\n"
            "  Ch2 1 V= PASSED\n"
            "  Temperature=31.5 degC\n");
}

// Both formatters build labels of their own. In the I2C outline the range is missing, "Excitation"
// stays unshortened and "Read" has no row below its device.
TEST(CheckFormatters, I2CAndCANLabels) {
  EXPECT_EQ(outline(formatted<I2CCheckFormatter>("<Check Target='I2C' Passed='true'>"
                                                 "<ID0 Device=' EEPROM ' Range='10 V' TriesNeeded='3' Passed='true'>"
                                                 "<Read>1</Read></ID0>"
                                                 "<ID1 Device='Excitation' Passed='timeout'/>"
                                                 "<ID2 Passed='true'/>"
                                                 "</Check>")),
            "I2C= PASSED\n  EEPROM [tries: 3]= PASSED\n  Excitation= TIMEOUT\n  = PASSED\n");
  // The target is "Base" and the row is still called "CAN"; "Other" has the attributes of a device
  // but not the prefix.
  EXPECT_EQ(outline(formatted<CANCheckFormatter>("<Check Target='Base' Passed='true'>"
                                                 "<ID0 Test='Loopback' Channel='CAN1' Passed='false'/>"
                                                 "<Other Test='x' Channel='y'/>"
                                                 "</Check>")),
            "CAN= PASSED\n  Loopback CAN1= FAILED!!\n");
}

// Covers the two starting results of a board row, then clear() on a row with values in its fields.
TEST(ReportItem, BoardRowsAndClear) {
  const ReportItem demo(2, 5, 1, true, "4130-LV");
  EXPECT_EQ(demo.result, "NOT PERFORMED");
  EXPECT_EQ(demo.name, "4130-LV");
  EXPECT_EQ(ReportItem(2, 5, 1, false, "4130-LV").result, "");

  ReportItem root(2, 5, 1, true, "board");
  // The test keeps its own pointer to the child, so the count is 2 once the row holds it as well.
  auto child = std::make_shared<ReportItem>();
  root.children.push_back(child);
  root.resultXml = "<HardwareCheck/>";
  root.clear();
  EXPECT_EQ(root.boardId, -1);
  EXPECT_EQ(root.itemIndex, -1);
  EXPECT_EQ(root.segmentId, -1);
  EXPECT_FALSE(root.demo);
  // The joined text is empty only if all three are, so one comparison covers them.
  EXPECT_EQ(root.name + root.result + root.resultXml, "");
  EXPECT_TRUE(root.children.empty());
  // Back to 1: the test's pointer is the only one left, and the child outlives the row's hold on
  // it.
  EXPECT_EQ(child.use_count(), 1) << "the row released its child";
}

}  // namespace
