// The picker list's natural order and its upkeep.
#include "exq/model_pickers.h"

#include <algorithm>
#include <string_view>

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

}  // namespace exq
