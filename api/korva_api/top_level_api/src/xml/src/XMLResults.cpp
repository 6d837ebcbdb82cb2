// Property templates, date and time stamps and the overall result.
#include "XMLResults.h"

#include <charconv>
#include <ctime>
#include <map>
#include <optional>

#include "ApiLog.h"
#include "DocumentCache.h"
#include "XMLSupport.h"
#include "signatures/XmlDocumentSignatures.h"

namespace {

// Reads the whole text as a hexadecimal number: "A1" gives 161. Empty text, a value too large for
// unsigned long and any character that is no hex digit give no value, so "0xA1" and "A1 " are both
// refused.
std::optional<unsigned long> templateVersion(std::string_view text) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// A version of 0 or more gives the first template with that number in document order, and -1 gives
// the one with the highest number. Other negative versions, a missing listing and no match give an
// empty node. The node returned belongs to the cached listing, so changing it changes the listing.
pugi::xml_node getPropertyTemplate(int version) {
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) return {};
  const pugi::xml_node templates = selectXPathNode(listing->document_element(), "PropertyTemplate");
  if (!templates) return {};
  // Versions are compared as numbers: "a1", "A1" and "000A1" are one.
  pugi::xml_node newest;
  unsigned long newestVersion = 0;
  for (pugi::xml_node properties : templates.children("BoardProperty")) {
    for (pugi::xml_node candidate : properties.children("Properties")) {
      const pugi::xml_attribute attribute = candidate.attribute("Version");
      // A version text that is no hex number counts as 0, while a candidate without the attribute
      // is passed over by both tests below.
      const unsigned long value = attribute ? templateVersion(attribute.value()).value_or(0) : 0;
      if (version >= 0 && attribute && value == static_cast<unsigned long>(version)) return candidate;
      // Testing for an empty newest lets a first candidate of version 0 be taken. Of equal
      // versions the earlier one stays.
      if (version < 0 && attribute && (!newest || value > newestVersion)) {
        newest = candidate;
        newestVersion = value;
      }
    }
  }
  return version == -1 ? newest : pugi::xml_node();
}

void addDateTimeNodes(pugi::xml_node node) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant call fills the caller's own structure, so threads don't share a result.
  localtime_r(&now, &local);
  addDateTimeNodes(node, local);
}

void addDateTimeNodes(pugi::xml_node node, const std::tm& local) {
  if (!node) return;
  char date[16];
  char time[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  node.append_child("Date").text().set(date);
  node.append_child("Time").text().set(time);
}

// The worst result decides, whatever its position: "True", "Undone", "OverLimit" give "OverLimit".
std::string getOverallResult(const std::vector<std::string>& results) {
  korva_trace::OverallResultTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getOverallResult",
                                        static_cast<int>(results.size()));
  static const char* const kKnown[] = {"True",          "False", "OverLimit",   "Undone",     "SetupError",
                                       "HardwareError", "NA",    "eTR_Success", "eTR_Failure"};
  std::map<std::string, std::size_t> tally;
  std::size_t unknown = 0;
  for (const std::string& result : results) {
    bool known = false;
    for (const char* word : kKnown) known = known || result == word;
    if (known) {
      ++tally[result];
      continue;
    }
    ++unknown;
    if (result != "UnknownText")
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unknown Result:  std::string results[i] = '{}',", result);
  }
  // "NA" needs every result to be "NA"; mixed with "True" it has no weight and the outcome is
  // "True".
  if (!results.empty() && tally["NA"] == results.size()) return "NA";
  if (results.empty()) return "NA";
  // One unknown word outranks all the known ones, so "SetupError" beside it still gives "False".
  // "UnknownText" counts here too; it is just not logged.
  if (unknown) return "False";
  for (const char* word : {"SetupError", "HardwareError", "OverLimit"}) {
    if (tally[word]) return word;
  }
  // A failure of either spelling outranks an undone test.
  if (tally["False"] || tally["eTR_Failure"]) return "False";
  if (tally["Undone"]) return "Undone";
  return "True";
}
