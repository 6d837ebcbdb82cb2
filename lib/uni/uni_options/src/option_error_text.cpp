// Boost.Program_options' error messages, each placeholder replaced once.
#include "uni/option_error_text.h"

#include <boost/program_options/cmdline.hpp>
#include <boost/program_options/errors.hpp>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace po = boost::program_options;

namespace uni {
namespace {

// Reads what an option error keeps for its message; the parser offers
// no public way to it but `what()`, the formatting that loops.
struct ErrorParts : po::error_with_option_name {
  using Defaults = std::map<std::string, std::pair<std::string, std::string>>;

  static int style(const po::error_with_option_name& error) { return error.*(&ErrorParts::m_option_style); }
  static std::map<std::string, std::string> values(const po::error_with_option_name& error) {
    std::map<std::string, std::string> result = error.*(&ErrorParts::m_substitutions);
    result["canonical_option"] = (error.*(&ErrorParts::get_canonical_option_name))();
    result["prefix"] = (error.*(&ErrorParts::get_canonical_option_prefix))();
    return result;
  }
  static const Defaults& defaults(const po::error_with_option_name& error) {
    return error.*(&ErrorParts::m_substitution_defaults);
  }
};

// Every `from` in the text replaced by `to`, the text after a
// replacement searched on, never the replacement itself.
void replaceEach(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// One walk over the template: a "%name%" with a value becomes the value,
// whatever the value holds.
std::string fillPlaceholders(const std::string& pattern, const std::map<std::string, std::string>& values) {
  std::string text;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('%', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : pattern.find('%', open + 1);
    if (close == std::string::npos) {
      text.append(pattern, at, std::string::npos);
      break;
    }
    const auto value = values.find(pattern.substr(open + 1, close - open - 1));
    if (value == values.end()) {
      // The closing sign may open the next placeholder.
      text.append(pattern, at, close - at);
      at = close;
      continue;
    }
    text.append(pattern, at, open - at);
    text += value->second;
    at = close + 1;
  }
  return text;
}

// The parser's own addition for an ambiguous long option: the options the
// word matches.
std::string ambiguityTemplate(const po::ambiguous_option& error, const std::string& base) {
  const std::set<std::string> unique(error.alternatives().begin(), error.alternatives().end());
  const std::vector<std::string> names(unique.begin(), unique.end());
  if (names.empty()) return base;
  std::string pattern = base + " and matches ";
  if (names.size() > 1) {
    for (std::size_t i = 0; i + 1 < names.size(); ++i) pattern += "'%prefix%" + names[i] + "', ";
    pattern += "and ";
  }
  if (error.alternatives().size() > 1 && names.size() == 1) pattern += "different versions of ";
  pattern += "'%prefix%" + names.back() + "'";
  return pattern;
}

}  // namespace

std::string optionErrorText(const std::exception& error) {
  const auto* named = dynamic_cast<const po::error_with_option_name*>(&error);
  if (!named) return error.what();

  std::string pattern = named->m_error_template;
  if (const auto* ambiguous = dynamic_cast<const po::ambiguous_option*>(named)) {
    const int style = ErrorParts::style(*named);
    if (style != po::command_line_style::allow_dash_for_short && style != po::command_line_style::allow_slash_for_short)
      pattern = ambiguityTemplate(*ambiguous, pattern);
  }
  const std::map<std::string, std::string> values = ErrorParts::values(*named);
  // A placeholder without a value takes the parser's default wording.
  for (const auto& [name, replacement] : ErrorParts::defaults(*named)) {
    const auto value = values.find(name);
    if (value == values.end() || value->second.empty()) replaceEach(pattern, replacement.first, replacement.second);
  }
  return fillPlaceholders(pattern, values);
}

}  // namespace uni
