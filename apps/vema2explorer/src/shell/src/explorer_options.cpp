// The options description and its tolerant parse.
#include "shell/explorer_options.h"

#include <boost/program_options.hpp>
#include <ostream>

#include "uni/option_error_text.h"

namespace po = boost::program_options;

namespace vema2explorer {
namespace {

// Options without a po::value are plain switches: they take no argument, and parseExplorerOptions
// only tests whether they are present. "help,h" declares the long and the short form together.
po::options_description makeDescription() {
  po::options_description description("Options", po::options_description::m_default_line_length,
                                      po::options_description::m_default_line_length / 2);
  description.add_options()("help,h", "Produces this help message")(
      "no-elevation", "Do not call elevated child processes.")("add-fw-rule", "Add rule and then exit process.")(
      "lang", po::value<std::string>(), "Select the UI language, available languages: en, de, zh")(
      "sim-as-hw", "Dev: Access simulation system as Hardware")(
      "sim-timing", po::value<std::string>(),
      "Simulated boards with the bus and settling times of real ones (emulated, the default) or without them "
      "(none); kept for later starts");
  return description;
}

// Whether the word is the option the error names: that very token, or a
// long option (abbreviated or not, with or without "=value") the parser
// read as the named one.
bool namesOption(const std::string& word, const std::string& name) {
  if (word == name) return true;
  if (word.size() <= 2 || word.compare(0, 2, "--") != 0) return false;
  // Cuts off the value, then tests for an abbreviation: "--lan=de" becomes "--lan", which begins
  // "--lang" and so matches. The size test turns away a bare "--", which would begin every long
  // name.
  const std::string option = word.substr(0, word.find('='));
  return option.size() > 2 && name.compare(0, option.size(), option) == 0;
}

// The last word the error names (a repeat, a value missing at the end),
// else the last word.
std::size_t offendingWord(const std::vector<std::string>& words, const po::error_with_option_name& error) {
  // The search runs from the back, so for "--lang de --lang en" it returns index 2, the repeat,
  // and the first choice stays. The words must not be empty, or the fallback index would wrap
  // around; the caller checks this first.
  const std::string name = error.get_option_name();
  for (std::size_t i = words.size(); i-- > 0;)
    if (namesOption(words[i], name)) return i;
  return words.size() - 1;
}

const po::options_description& explorerOptionsDescription() {
  // Built once, on the first call, and shared by the parser and the help text, so the two cannot
  // differ.
  static const po::options_description description = makeDescription();
  return description;
}

}  // namespace

void printOptionsDescription(std::ostream& out) { out << explorerOptionsDescription() << '\n'; }

ExplorerOptions parseExplorerOptions(const std::vector<std::string>& arguments) {
  ExplorerOptions options;
  std::vector<std::string> words = arguments;
  po::variables_map values;
  while (true) {
    // A pass that threw may have stored some options already; without clearing, they would mix
    // into the next pass.
    values.clear();
    try {
      po::store(po::command_line_parser(words).options(explorerOptionsDescription()).run(), values);
      po::notify(values);
      break;
    } catch (const po::error_with_option_name& error) {
      // This handler must stand before the one for po::error, its base class, which would
      // otherwise catch these errors too.
      options.warnings.push_back(uni::optionErrorText(error));
      if (words.empty()) break;
      // Each failed pass removes one word, so the loop ends. With "--foo --help" the first pass
      // warns and drops "--foo", and the second still finds help.
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(offendingWord(words, error)));
    } catch (const po::error& error) {
      // Nothing names the word: none of the line can be trusted.
      options.warnings.push_back(uni::optionErrorText(error));
      values.clear();
      break;
    }
  }
  options.help = values.count("help") > 0;
  options.noElevation = values.count("no-elevation") > 0;
  options.addFirewallRule = values.count("add-fw-rule") > 0;
  options.simAsHardware = values.count("sim-as-hw") > 0;
  if (values.count("lang")) options.language = values["lang"].as<std::string>();
  if (values.count("sim-timing")) {
    // The comparison is exact, so "None" gives a warning. emulatedTimes then stays unset, and the
    // start-up code leaves the application data's setting alone.
    const std::string timing = values["sim-timing"].as<std::string>();
    if (timing == "emulated" || timing == "none")
      options.emulatedTimes = timing == "emulated";
    else
      options.warnings.push_back("the argument ('" + timing + "') for option '--sim-timing' is invalid");
  }
  return options;
}

// Without warnings nothing is printed; otherwise the warnings go to one stream and the full
// description to the other.
void reportOptionWarnings(const ExplorerOptions& options, std::ostream& out, std::ostream& errors) {
  if (options.warnings.empty()) return;
  for (const std::string& warning : options.warnings) errors << "Warning: " << warning << '\n';
  printOptionsDescription(out);
}

}  // namespace vema2explorer
