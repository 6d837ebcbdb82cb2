// The hardware tools dialog: runs the self tests, the factory tests and the
// AI self-calibration actions on one board or on every board of an
// enclosure, shows their checks as a tree and saves their result documents.
// The dialog and its widgets belong to the GUI thread. A run's requests go
// out on a worker thread behind the busy dialog; the worker touches no Qt
// object and no row of the dialog: it hands what it fetched to the GUI
// thread, which fills the rows, resets the result model and sets the
// selection before the busy dialog's queued close.
#pragma once
#include <QDialog>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exq/system_tree_item.h"
#include "report/report_item.h"

class CTestViewModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace exq {
class IfSystemModel;
}

class CSelfTestDialog : public QDialog {
  Q_OBJECT

 public:
  // The actions, by the kind of their run.
  enum Kind : int {
    kSelfTest = 0,
    kExcitationTest = 1,
    kMultiIepeTest = 2,
    kAutoZero = 3,
    kGainCal = 4,
    kThreeWire = 5,
    kResetDefaults = 6,
    // Before the first run.
    kNoRun = 7,
  };

  explicit CSelfTestDialog(QWidget* parent = nullptr);
  ~CSelfTestDialog() override;

  // Once, before the modal run: the model is borrowed for the dialog's life.
  void setup(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item, bool factoryTest);

  int kind() const { return kind_; }
  const std::string& displayName() const { return displayName_; }

 public slots:
  void hdl_BtnClicked_Perform();
  void hdl_BtnClicked_PerformEx();
  void hdl_BtnClicked_PerformMULTIIepe();
  void hdl_BtnClicked_AutoZero();
  void hdl_BtnClicked_GainCal();
  void hdl_BtnClicked_ThreeWire();
  void hdl_BtnClicked_ResetDefaults();
  void hdl_BtnClicked_Save();
  void hdl_BtnClicked_SaveAll();
  void hdl_BtnClicked_Close();

 private slots:
  // Queued by a run's worker once its outcome is in the mailbox.
  void takeRunOutcome();

 public:
  // What a worker is given: copies, so that it reads nothing the GUI
  // thread owns.
  struct RunInput {
    exq::IfSystemModel* model = nullptr;
    int kind = kNoRun;
    bool factory = false;
    bool demo = false;
    std::vector<std::int32_t> boardIds;  // the rows' board ids, in row order
    std::string inProgress;              // the rows' status while it runs
  };
  // What a worker fetched for one row.
  struct RowOutcome {
    std::string resultXml;
    std::string status;
    std::vector<ReportItemPtr> children;
  };
  using RunOutcome = std::vector<RowOutcome>;

  // The workers, on the worker thread; the model's requests one after the
  // other, row by row.
  static RunOutcome runHardwareCheck(const RunInput& input);
  static RunOutcome runAutoZero(const RunInput& input);
  static RunOutcome runGainCal(const RunInput& input);
  static RunOutcome runThreeWire(const RunInput& input);
  static RunOutcome runResetDefaults(const RunInput& input);

 private:
  using ResultGetter = std::int32_t (exq::IfSystemModel::*)(std::int32_t board, std::string& text);
  using Request = std::int32_t (*)(exq::IfSystemModel& model, std::int32_t board, const RunInput& input);
  class Mailbox;

  static RunOutcome runRequests(const RunInput& input, Request request, ResultGetter getter);
  static RunOutcome fetchResults(const RunInput& input, ResultGetter getter);
  static RunOutcome notPerformed(const RunInput& input);

  void buildResultSet();
  void updateButtonsForBoard(const std::string& text);
  void appendRow(const std::shared_ptr<exq::DeviceItem>& board, std::int32_t slot, std::int32_t segment);
  void showResultSet();
  void startRun(int kind);
  // The row of the current index for Save: its board row.
  ReportItemPtr boardRowToSave() const;
  QString formText(const char* text) const;

  QLabel* icon_ = nullptr;
  QTreeView* tree_ = nullptr;
  std::map<int, QPushButton*> runButtons_;
  QPushButton* close_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* saveAll_ = nullptr;
  std::unique_ptr<CTestViewModel> results_;
  exq::IfSystemModel* model_ = nullptr;
  exq::SystemTreeItemPtr item_;
  ReportItemPtr root_;
  bool allBoards_ = false;
  bool demo_ = false;
  bool factory_ = false;
  int kind_ = kNoRun;
  std::string displayName_;
  // Kind to (file-name part, display name).
  std::map<int, std::pair<std::string, std::string>> tests_;
  std::shared_ptr<Mailbox> mailbox_;
};
