/*
 * Keeps the verdicts of hardware check documents in one map, under a mutex, and answers them as
 * text. Keys are folded to upper case both on storing and on lookup, so letter case in a request
 * does not matter. Verdicts of successive documents add up, a repeated key taking the newer text,
 * until the map is cleared.
 */
#include "check_results.h"

#include <boost/algorithm/string/predicate.hpp>
#include <pugixml.hpp>

namespace korva_cal {
namespace {

// Character by character on ASCII letters: a target name is no locale text.
std::string upper(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// An empty verdict does not pass.
bool passing(const char* verdict) {
  const std::string text = verdict;
  return boost::algorithm::iequals(text, "True") || boost::algorithm::iequals(text, "NA");
}

}  // namespace

bool CheckResults::parseCheckResults(const std::string& document) {
  pugi::xml_document parsed;
  if (!parsed.load_string(document.c_str())) return false;
  const pugi::xml_node root = parsed.document_element();
  std::lock_guard<std::mutex> lock(mutex_);
  bool passed = false;
  pugi::xml_node last;
  for (pugi::xml_node child : root.children()) {
    last = child;
    // Text between elements has no attributes; without this skip it would end the parse below.
    if (child.type() != pugi::node_element) continue;
    const pugi::xml_attribute name = child.attribute("BrdName");
    const pugi::xml_attribute verdict = child.attribute("Passed");
    if (!name || !verdict) return false;
    verdicts_[upper(name.name())] = verdict.value();
    passed = passing(verdict.value());
  }
  if (!last) return passed;
  for (pugi::xml_node check : last.children("Check"))
    verdicts_[upper(check.attribute("Target").value())] = check.attribute("Passed").value();
  return passed;
}

std::string CheckResults::lookup(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = verdicts_.find(upper(key));
  return found == verdicts_.end() ? kEmpty : found->second;
}

void CheckResults::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  verdicts_.clear();
}

}  // namespace korva_cal
