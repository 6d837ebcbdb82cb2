// The system report rows of a board.
#include "exq/system_report_rows.h"

#include <pugixml.hpp>

#include "exq/listing_readers.h"
#include "xpugi/text.h"

namespace exq {
namespace {

// Turns one board's property document and tree item into report rows: a row for the board, then
// one for each of its channel modules. Tables of Cell entries pair a column of the row's texts
// with an element path, and fill copies one table from the node it is handed. The board row comes
// from the XML, while the module rows come from the item tree, so the item must be fully described
// before appendBoardReportRows runs. All rows carry the board id, by which refreshBoardItem later
// finds and replaces them.
struct Cell {
  std::size_t column;
  const char* path;
};

// Relative to BaseBoard and ConPanel; each group only when its first
// element exists.
constexpr Cell kBaseCells[] = {{3, "BaseModel"}, {4, "SelfCal/FeatureSet"}, {5, "BaseVersion"}, {7, "SerialNumber"}};
constexpr Cell kBaseCalCells[] = {{8, "Date"}, {9, "BaseBoardTemp"}};
constexpr Cell kBaseTestCells[] = {{10, "Passed"}, {11, "Date"}, {12, "BaseBoardTemp"}};
constexpr Cell kConCells[] = {{14, "ConModel"}, {15, "ConVersion"}, {17, "SerialNumber"}};
constexpr Cell kConCalCells[] = {{18, "Date"}, {19, "ConPanelTemp"}};
constexpr Cell kConTestCells[] = {{20, "Passed"}, {21, "Date"}, {22, "ConPanelTemp"}};

template <std::size_t N>
void fill(SystemReportRow& row, const pugi::xml_node& from, const Cell (&cells)[N]) {
  // An absent group leaves its columns as they were in the new row.
  if (!from) return;
  for (const Cell& cell : cells) row.texts[cell.column] = xpugi::getChildText(from.first_element_by_path(cell.path));
}

// A panel's cells, its calibration's and its test's.
template <std::size_t A, std::size_t B, std::size_t C>
void fillPanel(SystemReportRow& row, const pugi::xml_node& panel, const Cell (&own)[A], const char* cal,
               const Cell (&calCells)[B], const char* test, const Cell (&testCells)[C]) {
  // Without this panel, the calibration and test nodes below it are not looked up either.
  if (!panel) return;
  fill(row, panel, own);
  fill(row, panel.child(cal), calCells);
  fill(row, panel.child(test), testCells);
}

}  // namespace

std::int32_t appendBoardReportRows(const XmlDocumentPtr& properties, const std::string& baseRevision,
                                   const std::string& conRevision, const SystemTreeItemPtr& board,
                                   std::vector<SystemReportRow>& rows) {
  const pugi::xml_node boardInfo = properties ? properties->document_element().child("BoardInfo") : pugi::xml_node();
  const pugi::xml_node boardName = boardInfo.child("BoardName");
  // Returns before any row is made, so a document without a board name adds nothing to rows.
  if (!boardName) return kMissingSection;

  const auto* device = dynamic_cast<const DeviceItem*>(board.get());
  const std::int32_t boardId = device ? device->getBoardId() : -1;
  SystemReportRow row;
  row.board = boardId;
  row.texts[0] = xpugi::getChildText(boardName);
  // Columns 6 and 16 come from the caller instead of the document, so they are set even when the
  // panel element is absent.
  row.texts[6] = baseRevision;
  fillPanel(row, boardInfo.child("BaseBoard"), kBaseCells, "BaseCal", kBaseCalCells, "BaseTest", kBaseTestCells);
  row.texts[16] = conRevision;
  fillPanel(row, boardInfo.child("ConPanel"), kConCells, "ConCal", kConCalCells, "ConTest", kConTestCells);
  // Pushed before the modules are looked up: a board without modules still has its row, and one
  // with two modules yields three rows.
  rows.push_back(std::move(row));

  const SystemTreeItemPtr infoItem = board ? board->findChild("BoardInfo") : nullptr;
  const SystemTreeItemPtr modules = infoItem ? infoItem->findChild("ChannelModules") : nullptr;
  if (!modules) return 0;
  for (const SystemTreeItemPtr& module : modules->getChildren()) {
    SystemReportRow moduleRow;
    moduleRow.board = boardId;
    moduleRow.texts[0] = module->getFirstText() + " (" + module->name() + ")";
    // Module rows reuse the base board's columns: 7 for the serial number, 8 for the calibration
    // date.
    if (const SystemTreeItemPtr serial = module->findChild("SerialNumber")) moduleRow.texts[7] = serial->getFirstText();
    if (const SystemTreeItemPtr date = module->findChild("CalDate")) moduleRow.texts[8] = date->getFirstText();
    rows.push_back(std::move(moduleRow));
  }
  return 0;
}

}  // namespace exq
