// Handler tables and the walk over a node's element children.
#include "ProcessNode.h"

#include <charconv>
#include <cstring>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

// Dispatches the element children of an XML node to reader callables chosen by element name. A
// HandlerTable is filled from NodeHandler rows and finds them through an open-addressing index of
// row numbers, ignoring ASCII case. ProcessNode looks each child up, callRow picks the callable
// that fits the match, and the result only decides whether a log line is written. A table must be
// filled before it is walked, because adding rows can move those that earlier lookups point to.
constexpr uint32_t kErrInternalError = 100010;  // ERR_INTERNAL_ERROR: a row without a usable callable

// Rows that take a context number get it from here, so pData must then point at a uint32_t; null
// reads as 0.
uint32_t contextOf(const void* pData) { return pData != nullptr ? *static_cast<const uint32_t*>(pData) : 0u; }

uint32_t callRow(const HandlerLookup& match, pugi::xml_node child, Prop::Board* pBd, int nChannelNo,
                 const void* pData) {
  const NodeHandler& row = *match.row;
  // A numbered match considers just the numbered callables and a whole-name match just the others.
  // A row that has only onNumberedChannel therefore answers 100010 when its name comes without
  // digits.
  if (match.isNumbered) {
    if (row.onNumbered) return row.onNumbered(child, pBd, match.number, contextOf(pData));
    if (row.onNumberedChannel) return row.onNumberedChannel(child, pBd, nChannelNo, match.number, contextOf(pData));
    if (row.onNumberedChannelData) return row.onNumberedChannelData(child, pBd, nChannelNo, match.number, pData);
    return kErrInternalError;
  }
  if (row.onChannelData) return row.onChannelData(child, pBd, nChannelNo, pData);
  if (row.onNode) return row.onNode(child, pBd, contextOf(pData));
  if (row.onNodeData) return row.onNodeData(child, pBd, pData);
  if (row.handler) return row.handler(child, pBd, nChannelNo, static_cast<const char*>(pData));
  return kErrInternalError;
}

char handlerNameFolded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Mixes length with the first, middle and last folded characters; "Timing" uses 't', 'i' and 'g'.
// Names that differ elsewhere can share a key, so a key match still needs sameHandlerName.
uint32_t handlerNameKey(std::string_view name) {
  if (name.empty()) return 0;
  const auto at = [&](std::size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(handlerNameFolded(name[i])));
  };
  const uint32_t key = static_cast<uint32_t>(name.size()) * 0x9E3779B1u ^ at(0) * 0x85EBCA77u ^
                       at(name.size() / 2) * 0xC2B2AE3Du ^ at(name.size() - 1) * 0x27D4EB2Fu;
  // Slots are picked by the low bits, so the high bits are folded into them.
  return key ^ (key >> 15);
}

// Equal without regard to ASCII case; the same spelling, the usual case,
// needs no folding.
bool sameHandlerName(const char* spelt, const std::string& folded, std::string_view name) {
  // Must come first: it guarantees that both texts hold the bytes memcmp reads.
  if (folded.size() != name.size()) return false;
  if (std::memcmp(spelt, name.data(), name.size()) == 0) return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (folded[i] != handlerNameFolded(name[i])) return false;
  }
  return true;
}

}  // namespace

void HandlerTable::index(std::size_t row) {
  // The slot count is a power of two, 16 and then doubled, which lets a mask replace the modulo.
  const std::size_t mask = slots_.size() - 1;
  const uint32_t key = handlerNameKey(folded_[row]);
  std::size_t slot = key & mask;
  while (slots_[slot].row >= 0) slot = (slot + 1) & mask;
  slots_[slot] = Slot{key, static_cast<int32_t>(row)};
}

void HandlerTable::insertAll(const NodeHandler* rows) {
  for (const NodeHandler* row = rows; row != nullptr && row->name != nullptr; ++row) {
    // The first row of a name wins; a later one that differs at most in case is dropped.
    if (findRow(row->name) != nullptr) continue;
    rows_.push_back(*row);
    std::string folded(row->name);
    for (char& c : folded) c = handlerNameFolded(c);
    folded_.push_back(std::move(folded));
    // Keeps at least half the slots free, so probing always meets an empty one. The ninth row
    // gives 18 > 16 and grows the index to 32, which means placing every row again.
    if (2 * rows_.size() > slots_.size()) {
      slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), Slot{});
      for (std::size_t n = 0; n < rows_.size(); ++n) index(n);
    } else {
      index(rows_.size() - 1);
    }
  }
  rows_.shrink_to_fit();
}

void HandlerTable::insertAll(const std::vector<NodeHandler>& rows) {
  std::vector<NodeHandler> terminated(rows);
  // The pointer overload stops at a null name, so the copy gets an empty row as its end mark.
  terminated.emplace_back();
  insertAll(terminated.data());
}

const NodeHandler* HandlerTable::findRow(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  const uint32_t key = handlerNameKey(name);
  for (std::size_t slot = key & mask;; slot = (slot + 1) & mask) {
    const Slot& entry = slots_[slot];
    if (entry.row < 0) return nullptr;
    const auto row = static_cast<std::size_t>(entry.row);
    if (entry.key == key && sameHandlerName(rows_[row].name, folded_[row], name)) return &rows_[row];
  }
}

HandlerLookup HandlerTable::lookup(std::string_view childName) const {
  // The whole name goes first, so "DMABuffer0" finds its own row before any digits are cut off.
  if (const NodeHandler* row = findRow(childName)) return HandlerLookup{true, row, false, 0};
  std::size_t cut = childName.size();
  while (cut > 0 && childName[cut - 1] >= '0' && childName[cut - 1] <= '9') --cut;
  const std::string_view digits = childName.substr(cut);
  if (digits.empty()) return {};
  const NodeHandler* row = findRow(childName.substr(0, cut));
  // Only rows marked as numbered accept a suffix: "TRIG_IN3" gives row "TRIG_IN" and number 3.
  if (row == nullptr || !row->numbered) return {};
  int32_t number = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return {};  // too large for 32 bits
  return HandlerLookup{true, row, true, number};
}

uint32_t ProcessNode(pugi::xml_node pNode, const HandlerTable& table, Prop::Board* pBd, int nChannelNo,
                     const void* pData) {
  korva_trace::ProcessNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessNode", pNode,
                                      static_cast<const void*>(pBd), nChannelNo);
  for (pugi::xml_node child = pNode.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const HandlerLookup match = table.lookup(child.name());
    if (!match.found) continue;
    // The signed view splits the results: below zero is logged as a warning, above zero as an
    // error, and the walk goes on either way.
    const auto result = static_cast<int32_t>(callRow(match, child, pBd, nChannelNo, pData));
    if (result < 0) {
      KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
    } else if (result > 0) {
      KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
    }
  }
  // Child failures never reach the caller; they show up in the log alone.
  return 0;
}
