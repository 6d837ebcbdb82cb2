// Handler tables and the walk over a node's element children.
#include "ProcessNode.h"

#include <charconv>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ValueText.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr uint32_t kErrInternalError = 100010;  // ERR_INTERNAL_ERROR: a row without a usable callable

uint32_t contextOf(const void* pData) { return pData != nullptr ? *static_cast<const uint32_t*>(pData) : 0u; }

uint32_t callRow(const HandlerLookup& match, pugi::xml_node child, Prop::Board* pBd, int nChannelNo,
                 const void* pData) {
  const NodeHandler& row = *match.row;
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

}  // namespace

void HandlerTable::insertAll(const NodeHandler* rows) {
  for (const NodeHandler* row = rows; row != nullptr && row->name != nullptr; ++row) {
    if (names_.find(row->name) >= 0) continue;
    names_.insert(row->name);
    rows_.push_back(*row);
  }
  rows_.shrink_to_fit();
}

void HandlerTable::insertAll(const std::vector<NodeHandler>& rows) {
  std::vector<NodeHandler> terminated(rows);
  terminated.emplace_back();
  insertAll(terminated.data());
}

const NodeHandler* HandlerTable::findRow(std::string_view name) const {
  const int32_t number = names_.find(name);
  return number >= 0 ? &rows_[static_cast<std::size_t>(number)] : nullptr;
}

HandlerLookup HandlerTable::lookup(std::string_view childName) const {
  if (const NodeHandler* row = findRow(childName)) return HandlerLookup{true, row, false, 0};
  std::size_t cut = childName.size();
  while (cut > 0 && childName[cut - 1] >= '0' && childName[cut - 1] <= '9') --cut;
  const std::string_view digits = childName.substr(cut);
  if (digits.empty()) return {};
  const NodeHandler* row = findRow(childName.substr(0, cut));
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
    const auto result = static_cast<int32_t>(callRow(match, child, pBd, nChannelNo, pData));
    if (result < 0) {
      KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
    } else if (result > 0) {
      KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
    }
  }
  return 0;
}
