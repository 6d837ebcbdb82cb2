// Fuzzes the explorer's reader of a board's check-result document and the
// renumbering of its channels, as the self-test dialog runs them on what a
// node answered. A text that is no document leaves the row as it was; a
// document read once appends rows in a fixed number; a renumbered document
// is a document again, and the reader takes it as it took the original.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "report/check_result_reader.h"

namespace {

std::size_t rowsBelow(const ReportItem& row) {
  std::size_t count = row.children.size();
  for (const ReportItemPtr& child : row.children) count += rowsBelow(*child);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 18) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto row = std::make_shared<ReportItem>(0, 2, -1, false, "board");
  row->result = "  IN PROGRESS...";
  const std::int32_t read = parseCheckResults(text, row);
  if (read != 0 && read != kCheckResultNotXml) throw std::logic_error("an answer that is no result code");
  if (read != 0 && (row->result != "  IN PROGRESS..." || !row->children.empty()))
    throw std::logic_error("a text that is no document changed the row");
  const std::size_t once = rowsBelow(*row);
  auto again = std::make_shared<ReportItem>(0, 2, -1, false, "board");
  parseCheckResults(text, again);
  if (rowsBelow(*again) != once) throw std::logic_error("the same document read twice gave other rows");

  const std::string renumbered = renumberChannels(text);
  auto fromRenumbered = std::make_shared<ReportItem>(0, 2, -1, false, "board");
  const std::int32_t readRenumbered = parseCheckResults(renumbered, fromRenumbered);
  if (read == 0 && readRenumbered != 0) throw std::logic_error("a renumbered document no longer parses");
  if (read != 0 && renumbered != text) throw std::logic_error("a text that is no document was changed");
  return 0;
}
