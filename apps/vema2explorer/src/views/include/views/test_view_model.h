// The Qt item model of the self-test dialog: the check report as a tree,
// one top-level row per tested board or segment, the sub-results below;
// failures coloured by the words in the row text. The rows are snapshots
// of the report lines, rebuilt by the filling operations. GUI thread only.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "report/report_item.h"
#include "views/entry_model.h"

class TestModelEntry {
 public:
  ReportItemPtr getReport() const { return report; }

  QString text;
  ReportItemPtr report;
  TestModelEntry* parent = nullptr;
  std::vector<std::unique_ptr<TestModelEntry>> children;
};

class CTestViewModel : public EntryModel<TestModelEntry> {
  Q_OBJECT

 public:
  // The context is kept for the dialog, not used by the model.
  explicit CTestViewModel(void* context = nullptr, QObject* parent = nullptr);
  ~CTestViewModel() override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // All rows anew from the root line's children; no rows for a null root.
  bool setResults(const ReportItemPtr& root);
  // Every top-level line gets this status (its detail cleared), its row
  // loses its child rows until the next setResults.
  bool resetResults(const QString& status);
  // As resetResults, the i-th text for the i-th top-level line, for as many
  // lines as `count`, the texts and the rows all reach.
  bool setStatusTexts(const QStringList& texts, int count);
  // Every top-level row rebuilt with the marker in front of its slot or
  // segment; the lines are not changed.
  bool setAllTexts(const std::string& marker);

  void* context() const { return context_; }

 private:
  void* context_;
};
