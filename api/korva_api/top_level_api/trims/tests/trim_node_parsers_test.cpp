// The parsers of the trim nodes: defaults, clamping with the members'
// warnings, and a broken text kept at the default with its node logged.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "TrimNodeParsers.h"
#include "korva_test/captured_dev_log.h"

namespace {

using Parser = std::uint8_t (*)(const pugi::xml_node&, int*);

// One text and what the parser must make of it. An empty text gives the default with status 0;
// `status` is a warning for a clamped value and ERR_INTERNAL_ERROR for a text that is no integer.
struct ParseCase {
  const char* name;
  Parser parser;
  const char* text;
  int value;
  int status;
};

// Clamping and falling back are kept apart: for the HF tune "16" gives the limit 15 with a
// warning, but "1a" gives the default 7 with an error. 2147483648 is one above the largest 32-bit
// int and counts as broken text, not as a large value to clamp.
TEST(TrimNodeParsers, EachMemberGivesItsDefaultItsClampOrTheValue) {
  const ParseCase cases[] = {
      {"HF tune", trim_nodes::tryParseNodeInt, "", 7, 0},
      {"HF tune", trim_nodes::tryParseNodeInt, "12", 12, 0},
      {"HF tune", trim_nodes::tryParseNodeInt, "+3", 3, 0},
      {"HF tune", trim_nodes::tryParseNodeInt, "15", 15, 0},
      {"HF tune", trim_nodes::tryParseNodeInt, "16", 15, WARNING_AI_CAL_HF_TUNE_ADJUSTED},
      {"HF tune", trim_nodes::tryParseNodeInt, "-2", 0, WARNING_AI_CAL_HF_TUNE_ADJUSTED},
      {"HF tune", trim_nodes::tryParseNodeInt, "4  \n", 4, 0},
      {"HF tune", trim_nodes::tryParseNodeInt, "1a", 7, ERR_INTERNAL_ERROR},
      {"HF tune", trim_nodes::tryParseNodeInt, " 1", 1, 0},  // the node text is read trimmed
      {"HF tune", trim_nodes::tryParseNodeInt, "1 2", 7, ERR_INTERNAL_ERROR},
      {"HF tune", trim_nodes::tryParseNodeInt, "+-3", 7, ERR_INTERNAL_ERROR},
      {"HF tune", trim_nodes::tryParseNodeInt, "+", 7, ERR_INTERNAL_ERROR},
      {"HF tune", trim_nodes::tryParseNodeInt, "2147483648", 7, ERR_INTERNAL_ERROR},
      {"gain resistor", trim_nodes::tryParseNodeIntGainRes, "", 5, 0},
      {"gain resistor", trim_nodes::tryParseNodeIntGainRes, "16", 15, WARNING_AI_CAL_CMR_ADJUSTED},
      {"divider resistor", trim_nodes::tryParseNodeIntDividerRes, "", 64, 0},
      {"divider resistor", trim_nodes::tryParseNodeIntDividerRes, "200", 127, WARNING_AI_CAL_CMR_ADJUSTED},
      {"divider resistor", trim_nodes::tryParseNodeIntDividerRes, "127", 127, 0},
      {"divider resistor", trim_nodes::tryParseNodeIntDividerRes, "-1", 0, WARNING_AI_CAL_CMR_ADJUSTED},
      {"6-bit tune code", trim_nodes::tryParseNodeIntHfTuneCode, "", 31, 0},
      {"6-bit tune code", trim_nodes::tryParseNodeIntHfTuneCode, "63", 63, 0},
      {"6-bit tune code", trim_nodes::tryParseNodeIntHfTuneCode, "70", 63, WARNING_AI_CAL_HF_TUNE_ADJUSTED},
      {"6-bit tune code", trim_nodes::tryParseNodeIntHfTuneCode, "-1", 0, WARNING_AI_CAL_HF_TUNE_ADJUSTED},
      {"6-bit tune code", trim_nodes::tryParseNodeIntHfTuneCode, "x", 31, ERR_INTERNAL_ERROR},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "", 1, 0},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "0", 0, 0},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "+1", 1, 0},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "3", 1, WARNING_AI_CAL_CMR_ADJUSTED},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "-3", 0, WARNING_AI_CAL_CMR_ADJUSTED},
      {"CMR bit", trim_nodes::tryParseNodeIntCmrBit, "0.5", 1, ERR_INTERNAL_ERROR},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.text + "'");
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("HfTune_Lo").append_child("ID0");
    node.text() = c.text;
    // A value no parser reports, so an expected status of 0 passes only if the parser really wrote
    // it.
    int status = 12345;
    EXPECT_EQ(c.parser(node, &status), c.value);
    EXPECT_EQ(status, c.status);
    // The status pointer is optional, and leaving it out must not change the value, clamped and
    // broken texts included.
    EXPECT_EQ(c.parser(node, nullptr), c.value) << "without a status";
  }
}

TEST(TrimNodeParsers, ABrokenTextIsLoggedWithItsNode) {
  // Has to exist before the parser runs, since it can hold only what is logged during its
  // lifetime.
  korva_test::CapturedDevLog log(LogOnWarning);
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("DividerResTuning").append_child("ID0");
  node.text() = "1a";
  int status = 0;
  // The leading 1 of "1a" is not used: a partly numeric text gives the whole default, 64.
  EXPECT_EQ(trim_nodes::tryParseNodeIntDividerRes(node, &status), 64);
  EXPECT_EQ(status, ERR_INTERNAL_ERROR);
  // The parent's name must be in the message too, because ID0 alone occurs under many trim nodes
  // and would not tell which value is broken.
  EXPECT_NE(log.all().find("DividerResTuning/ID0"), std::string::npos) << log.all();
}

}  // namespace
