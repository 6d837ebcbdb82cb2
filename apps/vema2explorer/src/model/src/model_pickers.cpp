// The picker list's natural order and its upkeep, and the pickers built
// from the board and enclosure listings.
#include "exq/model_pickers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <pugixml.hpp>
#include <string_view>

#include "exq/listing_readers.h"
#include "xpugi/text.h"

namespace exq {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The next run of digits or of other characters, taken off the front.
std::string_view takeRun(std::string_view& rest) {
  const bool digits = isDigit(rest.front());
  std::size_t length = 1;
  while (length < rest.size() && isDigit(rest[length]) == digits) ++length;
  const std::string_view run = rest.substr(0, length);
  rest.remove_prefix(length);
  return run;
}

// Digit runs by value, of any length: leading zeros go, then the longer run
// is the larger, and runs of one length compare digit by digit.
int compareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// Bytes as unsigned, the shorter of two runs with one prefix first.
int compareBytes(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
  std::string_view restA = a;
  std::string_view restB = b;
  while (!restA.empty() && !restB.empty()) {
    const std::string_view runA = takeRun(restA);
    const std::string_view runB = takeRun(restB);
    const bool digitsA = isDigit(runA.front());
    const bool digitsB = isDigit(runB.front());
    if (digitsA != digitsB) return digitsA;
    const int order = digitsA ? compareNumbers(runA, runB) : compareBytes(runA, runB);
    if (order != 0) return order < 0;
  }
  return restA.empty() && !restB.empty();
}

void ModelPickerList::insertSorted(std::unique_ptr<ModelPickerItem> picker) {
  if (!picker) return;
  const auto place = std::find_if(pickers_.begin(), pickers_.end(), [&](const std::unique_ptr<ModelPickerItem>& item) {
    return !naturalLess(item->name(), picker->name());
  });
  pickers_.insert(place, std::move(picker));
}

ModelPickerItem* ModelPickerList::at(std::int64_t position) const {
  if (position < 0 || position >= size()) return nullptr;
  return pickers_[static_cast<std::size_t>(position)].get();
}

void addUniqueText(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

namespace {

constexpr const char* kAllFilter = "All";

std::string upperCaseText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string pickerText(const pugi::xml_node& key, const char* name) { return xpugi::getChildText(key.child(name)); }

// "%d" as the C library reads it: leading blanks, a sign, the digits up to
// the first other character; 0 when no number starts the text.
std::int32_t leadingNumber(const std::string& text) {
  int value = 0;
  return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

}  // namespace

XmlDocumentPtr copyNodeToDocument(const pugi::xml_node& node) {
  auto document = std::make_shared<pugi::xml_document>();
  document->append_copy(node);
  return document;
}

std::int32_t fillBoardPickers(ModelPickerList* pickers, std::vector<std::string>* filters, const std::string& listing) {
  if (!pickers || !filters || listing.empty()) return kNoPickerInput;
  filters->clear();
  addUniqueText(*filters, kAllFilter);
  pugi::xml_document document;
  if (!document.load_buffer(listing.data(), listing.size())) return kNotXml;
  // A model listed once per variant under one display name is offered once.
  std::string lastDisplayName = "...";
  for (const pugi::xml_node& key : document.document_element().children("KEY")) {
    if (const pugi::xml_attribute visible = key.attribute("Visible")) {
      const std::string value = visible.value();
      if (value == "0" || upperCaseText(value) == "FALSE") continue;
    }
    // Connector panel variants and boards without a panel are no models of
    // their own.
    const std::string conBv = pickerText(key, "ConBv");
    if (conBv.find("TE") != std::string::npos || conBv.find("NoConnectorPanel") != std::string::npos) continue;
    const std::string family = pickerText(key, "FamilyName");
    if (family.empty()) continue;
    const std::string type = pickerText(key, "Type");
    std::string name;
    if (const pugi::xml_node display = key.child("DisplayName")) {
      name = xpugi::getChildText(display);
      if (name == lastDisplayName) continue;
      lastDisplayName = name;
    } else {
      name = family;
      if (!type.empty()) name += "-" + type;
      if (!conBv.empty()) name += "-" + conBv;
    }
    auto picker = std::make_unique<BoardListItem>(name, copyNodeToDocument(key));
    picker->familyName = family;
    picker->type = type;
    picker->connectorVariant = conBv;
    pickers->insertSorted(std::move(picker));
    addUniqueText(*filters, type);
  }
  return 0;
}

std::int32_t fillEnclosurePickers(ModelPickerList* pickers, std::vector<std::string>* filters,
                                  const XmlDocumentPtr& listing) {
  if (!listing || !pickers || !filters) return kNoEnclosureListing;
  filters->clear();
  addUniqueText(*filters, kAllFilter);
  for (const pugi::xml_node& key : listing->document_element().children("KEY")) {
    // Unlike a board, an enclosure with Visible "0" is offered.
    if (upperCaseText(key.attribute("Visible").value()) == "FALSE") continue;
    auto picker = std::make_unique<EnclosureListItem>(pickerText(key, "Name"), copyNodeToDocument(key));
    if (const std::string count = pickerText(key, "UserSlotCnt"); !count.empty()) {
      picker->slotCountText = count;
      picker->slotCount = leadingNumber(count);
    }
    if (const std::string offset = pickerText(key, "SlotNoOffset"); !offset.empty())
      picker->slotOffset = leadingNumber(offset);
    const std::string countText = picker->slotCountText;
    pickers->insertSorted(std::move(picker));
    addUniqueText(*filters, countText);
  }
  return 0;
}

}  // namespace exq
