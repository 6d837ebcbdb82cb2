// The test result model: row texts from report lines, colours from the
// failure words.
#include "views/test_view_model.h"

#include <QColor>
#include <algorithm>

#include "views/tr_devices.h"

namespace {

// The slot, else the segment, of a line; empty for neither.
QString rowPrefix(const ReportItem& line) {
  // The slot wins when a line has both: itemIndex 3 and boardId 20 give "Slot    3(20):  "
  // whatever segmentId holds.
  if (line.itemIndex != -1) return QStringLiteral("Slot    %1(%2):  ").arg(line.itemIndex).arg(line.boardId);
  if (line.segmentId != -1) return QStringLiteral("Segment %1(%2):  ").arg(line.segmentId).arg(line.boardId);
  return QString();
}

// The translated name and, when there is one, the status.
QString nameAndStatus(const ReportItem& line) {
  QString text = trDevices(QString::fromStdString(line.name));
  // The status is added untranslated, which lets data() find the failure words in it under any
  // language.
  if (!line.result.empty()) text += QStringLiteral(": ") + QString::fromStdString(line.result);
  return text;
}

// Makes the row and, recursively, the rows below it. `prefix` goes to this row alone: each child
// takes its own from rowPrefix. `line` must not be null.
void buildEntry(TestModelEntry& entry, const ReportItemPtr& line, const QString& prefix) {
  entry.children.clear();
  entry.text = prefix + nameAndStatus(*line);
  entry.report = line;
  for (const ReportItemPtr& child : line->children) {
    if (!child) continue;
    auto made = std::make_unique<TestModelEntry>();
    made->parent = &entry;
    buildEntry(*made, child, rowPrefix(*child));
    entry.children.push_back(std::move(made));
  }
}

// Writes the status into the report line itself, so a later rebuild from that line shows it too.
// The child rows go, but the line keeps its children, and setAllTexts makes their rows again. A
// mark from setAllTexts is lost here, as the text is composed anew.
void setStatus(TestModelEntry& entry, const QString& status) {
  entry.children.clear();
  ReportItem& line = *entry.report;
  line.result = status.toStdString();
  line.resultXml.clear();
  entry.text = rowPrefix(line) + nameAndStatus(line);
}

// Looked for in this order, case-sensitively.
const char* const kFailureWords[] = {"HARDWARE FAILURE", "TIMEOUT", "FAILED!!", "CONFIG ERROR"};

}  // namespace

CTestViewModel::CTestViewModel(void* context, QObject* parent)
    : EntryModel<TestModelEntry>(parent), context_(context) {}

CTestViewModel::~CTestViewModel() = default;

QVariant CTestViewModel::data(const QModelIndex& index, int role) const {
  const TestModelEntry* entry = index.isValid() ? entryOf(index) : nullptr;
  if (!entry) return QVariant();
  if (role == Qt::DisplayRole) return entry->text;
  if (role != Qt::ForegroundRole) return QVariant();
  // The whole row text is searched, prefix and name included, and red wins over magenta when both
  // would match. A child's failure does not colour its parent's row.
  for (const char* word : kFailureWords)
    if (entry->text.contains(QLatin1String(word))) return QColor(Qt::red);
  if (entry->text.contains(QLatin1String("CALIBRATION ERROR"))) return QColor(Qt::darkMagenta);
  return QVariant();
}

// The report itself gets no row: its children become the top rows. A null report leaves the model
// empty.
bool CTestViewModel::setResults(const ReportItemPtr& report) {
  beginResetModel();
  root().children.clear();
  if (report)
    for (const ReportItemPtr& line : report->children) {
      if (!line) continue;
      auto entry = std::make_unique<TestModelEntry>();
      entry->parent = &root();
      buildEntry(*entry, line, rowPrefix(*line));
      root().children.push_back(std::move(entry));
    }
  endResetModel();
  return true;
}

bool CTestViewModel::resetResults(const QString& status) {
  beginResetModel();
  for (auto& entry : root().children) setStatus(*entry, status);
  endResetModel();
  return true;
}

bool CTestViewModel::setStatusTexts(const QStringList& texts, int count) {
  beginResetModel();
  auto& rows = root().children;
  // A negative count becomes 0 before the cast, which would otherwise make it huge. With count 5,
  // three texts and four rows, three rows change and the fourth keeps its text and children.
  const std::size_t reach =
      std::min({static_cast<std::size_t>(std::max(count, 0)), static_cast<std::size_t>(texts.size()), rows.size()});
  for (std::size_t i = 0; i < reach; ++i) setStatus(*rows[i], texts[static_cast<int>(i)]);
  endResetModel();
  return true;
}

bool CTestViewModel::setAllTexts(const std::string& marker) {
  beginResetModel();
  const QString mark = QString::fromStdString(marker) + QStringLiteral("@  ");
  for (auto& entry : root().children) {
    const ReportItemPtr line = entry->report;
    const QString prefix = rowPrefix(*line);
    // Marker "A" turns "Slot    3(20):  " into "A@  Slot    3(20):  "; a row with neither slot nor
    // segment stays unmarked. Marks don't pile up over repeated calls, since the prefix comes from
    // the line, not from the old text.
    buildEntry(*entry, line, prefix.isEmpty() ? prefix : mark + prefix);
  }
  endResetModel();
  return true;
}
