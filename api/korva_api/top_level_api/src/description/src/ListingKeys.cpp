/*
 * Finds the board listing's KEY entry for a board's identification numbers and derives the board's
 * names from it. key2Name formats the numbers as the texts the listing holds, lets Key2NodeBoard
 * search for them, and repeats the search with an empty feature set when the first one fails. The
 * result carries its own copy of the entry, so it does not depend on the listing's lifetime.
 */
#include "ListingKeys.h"

#include <fmt/format.h>

#include <optional>

#include "ApiLog.h"
#include "DescriptionText.h"
#include "DocumentCache.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"

namespace {
namespace listing_keys {

// Versions are matched on bits 12 to 23 alone: 0x12345 and 0x12FFF both give 0x12000 and select
// the same entry.
constexpr std::uint32_t kVersionKeyBits = 0xFF000u;
constexpr const char* kUnknownSuffix = "-UNKNOWN";

std::optional<std::uint32_t> versionKey(const char* text) {
  auto version = description_text::parseHex(xpugi::trim(text));
  if (!version) return std::nullopt;
  return *version & kVersionKeyBits;
}

// A missing attribute matches nothing, not even an empty value.
bool attributeIs(const pugi::xml_node& node, const char* name, const std::string& value) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute && value == attribute.value();
}

}  // namespace listing_keys
}  // namespace

using namespace listing_keys;

// The attributes are compared as texts, as an XPath equality would compare
// them, without building a query from the texts.
pugi::xml_node Key2NodeBoard(const pugi::xml_node& node, const std::string& conModel, const std::string& baseModel,
                             const std::string& baseVersion, const std::string& featureSet) {
  const pugi::xml_node keys = node.child("Key2Name");
  if (!keys) return {};
  const auto wanted = versionKey(baseVersion.c_str());
  if (!wanted) return {};
  // FFFFFFFF matches entries of any feature set, so the first entry that fits the other three
  // values wins.
  const bool anyFeatureSet = description_text::equalsNoCase(featureSet, "FFFFFFFF");
  for (pugi::xml_node key = keys.child("KEY"); key; key = key.next_sibling("KEY")) {
    if (!attributeIs(key, "BaseModel", baseModel) || !attributeIs(key, "ConModel", conModel)) continue;
    if (!anyFeatureSet && !attributeIs(key, "FeatureSet", featureSet)) continue;
    const auto version = versionKey(key.attribute("BaseVersion").value());
    // An entry whose version is unreadable is passed over, and the search goes on.
    if (version && *version == *wanted) return key;
  }
  return {};
}

Key2NameInfo key2Name(std::uint32_t baseModel, std::uint32_t baseVersion, std::uint32_t conModel,
                      std::uint32_t featureSet) {
  korva_trace::Key2NameTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "key2Name", baseModel, baseVersion, conModel,
                                   featureSet);
  Key2NameInfo info;
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) {
    KORVA_TRACE_LOG(trace, LogOnError, "Unable to open BoardListing.XML");
    return info;
  }
  const pugi::xml_node root = listing->document_element();
  const std::string baseText = fmt::format("{:08X}", baseModel);
  const std::string versionText = fmt::format("{:05X}", baseVersion);
  const std::string conText = fmt::format("{:08X}", conModel);
  pugi::xml_node key = Key2NodeBoard(root, conText, baseText, versionText, fmt::format("{:08X}", featureSet));
  bool featuresReset = false;
  if (!key) {
    // A feature set the listing does not know should not cost the board its names, so the entry
    // without features serves instead and the display name is marked below.
    key = Key2NodeBoard(root, conText, baseText, versionText, "00000000");
    if (!key) {
      KORVA_TRACE_LOG(trace, LogOnError, "Key2Name not matchable");
      return info;
    }
    KORVA_TRACE_LOG(trace, LogOnError, "Invalid feature bits - reset features to 00000000");
    featuresReset = true;
  }

  const pugi::xml_node family = key.child("FamilyName");
  if (!family) {
    KORVA_TRACE_LOG(trace, LogOnError, "No Family Name given within Node");
    return info;
  }
  const pugi::xml_node type = key.child("Type");
  if (!type) {
    KORVA_TRACE_LOG(trace, LogOnError, "No Type given within Node");
    return info;
  }
  // The members are filled from here on, after the required elements were found; the earlier
  // returns hand back an info with found not set.
  info.key = std::make_shared<pugi::xml_document>();
  const pugi::xml_node ownKey = info.key->append_copy(key);
  info.familyName = family.text().get();
  info.type = type.text().get();
  info.conVariant = key.child("ConBv").text().get();

  if (pugi::xml_node displayName = ownKey.child("DisplayName")) {
    info.displayName = displayName.text().get();
    // The suffix goes into both the returned name and the copied KEY, so the two agree, and is not
    // added twice.
    if (featuresReset && info.displayName.find(kUnknownSuffix) == std::string::npos) {
      info.displayName += kUnknownSuffix;
      displayName.text().set(info.displayName.c_str());
    }
  } else {
    // Family "A", type "B" and variant "C" give "A-B.C"; without a variant the name is "A-B".
    info.displayName = info.familyName + "-" + info.type;
    if (!info.conVariant.empty()) info.displayName += "." + info.conVariant;
  }
  info.name = info.displayName;
  info.found = true;
  return info;
}
