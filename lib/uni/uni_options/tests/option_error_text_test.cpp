// The option parser's messages as the programs print them.
#include "uni/option_error_text.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <string>
#include <vector>

namespace po = boost::program_options;

namespace {

po::options_description describeOptions() {
  po::options_description description("Options");
  description.add_options()("help,h", "help")("lang", po::value<std::string>(), "language")("list", "list")(
      "count", po::value<int>(), "count");
  return description;
}

// Parses the words; the error's text by the function under test, and the
// parser's own `what()` when `withWhat` (it never returns for some words).
struct Outcome {
  bool failed = false;
  std::string text;
  std::string what;
};

Outcome parse(const std::vector<std::string>& words, bool withWhat) {
  Outcome outcome;
  try {
    po::variables_map values;
    po::store(po::command_line_parser(words).options(describeOptions()).run(), values);
    po::notify(values);
  } catch (const std::exception& error) {
    outcome.failed = true;
    outcome.text = uni::optionErrorText(error);
    if (withWhat) outcome.what = error.what();
  }
  return outcome;
}

TEST(OptionErrorText, OrdinaryWordsGiveTheParsersOwnMessage) {
  const std::vector<std::vector<std::string>> lines = {
      {"--nope"}, {"-x"}, {"--lang"}, {"--lang=de", "--lang=en"}, {"--help=yes"}, {"--l"}, {"--count=ten"}};
  for (const auto& words : lines) {
    const Outcome outcome = parse(words, true);
    ASSERT_TRUE(outcome.failed) << words.front();
    EXPECT_EQ(outcome.text, outcome.what) << words.front();
    EXPECT_FALSE(outcome.text.empty()) << words.front();
  }
}

TEST(OptionErrorText, WordsHoldingAPlaceholderAreShownAsTyped) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"--a%canonical_option%"}, "unrecognised option '--a%canonical_option%'"},
      {{"--a%original_token%"}, "unrecognised option '--a%original_token%'"},
      {{"-%canonical_option%"}, "unrecognised option '-%canonical_option%'"},
      {{"--a%prefix%%option%"}, "unrecognised option '--a%prefix%%option%'"},
      {{"--count=%value%"}, "the argument ('%value%') for option '--count' is invalid"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = parse(c.words, false);
    ASSERT_TRUE(outcome.failed) << c.words.front();
    EXPECT_EQ(outcome.text, c.text);
  }
}

TEST(OptionErrorText, OtherExceptionsKeepTheirText) {
  EXPECT_EQ(uni::optionErrorText(std::logic_error("Conflicting options 'add' and 'remove'.")),
            "Conflicting options 'add' and 'remove'.");
}

}  // namespace
