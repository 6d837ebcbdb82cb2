// The hardware tools dialog: its form, the rows of the tested boards, the
// runs behind the busy dialog and the result files.
#include "dialogs/self_test_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeView>
#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "exq/system_model.h"
#include "report/check_result_reader.h"
#include "report/result_files.h"
#include "support/shell_loggers.h"
#include "views/test_view_model.h"
#include "widgets/progress_animation.h"
#include "widgets/vx_icon_theme.h"
#include "widgets/window_icon.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void registerSelfTestResources() {
  // The static's initialiser registers the pictures on the first call; later dialogs skip it.
  static const bool registered = [] {
    Q_INIT_RESOURCE(self_test_dialog);
    return true;
  }();
  (void)registered;
}

namespace {

// Object name of the form and, in formText, the context under which its texts are translated.
constexpr const char* kFormContext = "DialogSelfTest";
// The busy dialog's animated circle.
constexpr int kSelfTestBusyFace = 1;
// Status of the rows of a demo run, which sends no request to the model.
constexpr const char* kNotPerformed = "NOT PERFORMED";
// Stands for a result that could not be read and for a run whose worker failed.
constexpr const char* kUnknown = " UNKNOWN";
// The enclosure's group of the controller items.
constexpr const char* kControllerGroup = "KORVA3 Controller";
// A board the tree could not place in a slot of an enclosure; an empty
// place of that type carries no board.
constexpr std::int32_t kUnplacedBoard = 6;

struct RunTexts {
  const char* title;
  const char* message;
};

// The self test, the excitation test and the IEPE test share the default texts.
RunTexts busyTexts(int kind) {
  switch (kind) {
    case CSelfTestDialog::kAutoZero:
      return {"Hardware Auto Zero", "Tests running ..."};
    case CSelfTestDialog::kGainCal:
      return {"Hardware Gain Cal", "Tests running ..."};
    case CSelfTestDialog::kThreeWire:
      return {"Hardware Three Wire", "Running ...\nPlease Wait"};
    case CSelfTestDialog::kResetDefaults:
      return {"Hardware Reset Defaults", "Tests running ..."};
    default:
      return {"Hardware Self Test", "Tests running ..."};
  }
}

// Leaves the text to the caller, which sets it translated.
QPushButton* fixedButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFixedSize(100, 30);
  return b;
}

// A null item gives an empty text.
std::string firstText(const exq::SystemTreeItemPtr& item) { return item ? item->getFirstText() : std::string(); }

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// The worker's outcome on its way to the GUI thread; the lock is the
// hand-over's only order, so the queued call that announces it carries no
// data of its own.
class CSelfTestDialog::Mailbox {
 public:
  // Called on the worker thread. An outcome that was not fetched yet is replaced.
  void put(RunOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    filled_ = true;
  }
  // Hands each outcome out once: the second call after one put returns false and leaves the
  // caller's object alone.
  bool take(RunOutcome& outcome) {
    std::lock_guard lock(mutex_);
    if (!filled_) return false;
    outcome = std::move(outcome_);
    filled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;  // guards outcome_ and filled_
  RunOutcome outcome_;
  bool filled_ = false;
};

// Builds the form with the three board-dependent buttons hidden and no rows; setup must follow to
// give it a model and boards. The mailbox is shared because the worker's closure holds its own
// reference to it.
CSelfTestDialog::CSelfTestDialog(QWidget* parent)
    : QDialog(parent),
      results_(std::make_unique<CTestViewModel>()),
      root_(std::make_shared<ReportItem>()),
      mailbox_(std::make_shared<Mailbox>()) {
  registerSelfTestResources();
  setObjectName(kFormContext);
  setWindowModality(Qt::ApplicationModal);
  setModal(true);
  resize(640, 500);
  // Hides QObject's tr inside the constructor, so the texts are looked up in the form's context
  // and not the class's.
  const auto tr = [this](const char* text) { return formText(text); };

  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setContentsMargins(6, 6, 6, 6);

  auto* heading = new QGridLayout;
  heading->setObjectName("gridLayout_2");
  icon_ = new QLabel(this);
  icon_->setObjectName("m_icon");
  icon_->setMaximumSize(64, 64);
  icon_->setScaledContents(true);
  icon_->setMargin(5);
  icon_->setPixmap(QPixmap(":/icons/res/light/selftest.png"));
  heading->addWidget(icon_, 0, 0);
  auto* title = new QLabel(this);
  title->setObjectName("label_2");
  QFont titleFont = title->font();
  titleFont.setPointSize(20);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setMaximumHeight(64);
  title->setText(tr("Hardware Self Test"));
  heading->addWidget(title, 0, 1);
  grid->addLayout(heading, 0, 0);

  tree_ = new QTreeView(this);
  tree_->setObjectName("m_Tree_Results");
  tree_->setHeaderHidden(true);
  // A view does not own its model; results_ does, which is why the destructor detaches it.
  tree_->setModel(results_.get());
  // The tree covers rows 1 to 10 in columns 0 and 1, beside the buttons in column 2.
  grid->addWidget(tree_, 1, 0, 10, 2);

  // One entry for each run. Rows 5 and 10 are left out because the spacers below take them.
  const struct {
    int kind;
    const char* name;
    const char* text;
    const char* toolTip;
    int row;
    void (CSelfTestDialog::*slot)();
  } runs[] = {
      {kSelfTest, "m_Btn_Perform", "Self Test", "Perform the self test procedures on the available boards", 2,
       &CSelfTestDialog::hdl_BtnClicked_Perform},
      {kExcitationTest, "m_Btn_PerformEx", "Excitation Test", nullptr, 3, &CSelfTestDialog::hdl_BtnClicked_PerformEx},
      {kMultiIepeTest, "m_Btn_PerformMULTIIepe", "HS-Multi IEPE Test", nullptr, 4,
       &CSelfTestDialog::hdl_BtnClicked_PerformMULTIIepe},
      {kAutoZero, "m_Btn_AmpZero", "Auto Zero", "Measure and compensate all internal amplifier offsets", 6,
       &CSelfTestDialog::hdl_BtnClicked_AutoZero},
      {kGainCal, "m_Btn_GainCal", "Gain Cal",
       "<html><head/><body><p>Uses ultra stable internal reference to compensate gain errors</p></body></html>", 7,
       &CSelfTestDialog::hdl_BtnClicked_GainCal},
      {kThreeWire, "m_Btn_ThreeWire", "Three Wire Offset", nullptr, 8, &CSelfTestDialog::hdl_BtnClicked_ThreeWire},
      {kResetDefaults, "m_Btn_ResetDefaults", "Reset Default", "Resets to last factory calibration", 9,
       &CSelfTestDialog::hdl_BtnClicked_ResetDefaults},
  };
  for (const auto& run : runs) {
    QPushButton* b = fixedButton(this, run.name);
    b->setText(tr(run.text));
    if (run.toolTip) b->setToolTip(tr(run.toolTip));
    grid->addWidget(b, run.row, 2);
    connect(b, &QPushButton::clicked, this, run.slot);
    // Filed under the kind, so the loop must finish before the lookups by kind further down.
    runButtons_[run.kind] = b;
  }
  runButtons_[kSelfTest]->setAutoDefault(false);
  grid->addItem(new QSpacerItem(20, 15), 5, 2);
  grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 10, 2);
  close_ = fixedButton(this, "m_Btn_Close");
  close_->setText(tr("Close"));
  close_->setToolTip(tr("Exit Hardware Tools"));
  close_->setAutoDefault(false);
  grid->addWidget(close_, 11, 2);
  connect(close_, &QPushButton::clicked, this, &CSelfTestDialog::hdl_BtnClicked_Close);

  auto* saving = new QHBoxLayout;
  saving->setObjectName("horizontalLayout");
  save_ = fixedButton(this, "m_Btn_Save");
  save_->setText(tr("Save Single"));
  save_->setToolTip(tr("Save the selected test result"));
  save_->setAutoDefault(false);
  saving->addWidget(save_);
  saveAll_ = fixedButton(this, "m_Btn_SaveAll");
  saveAll_->setText(tr("Save All"));
  saveAll_->setToolTip(tr("Save all test results"));
  saveAll_->setAutoDefault(false);
  saving->addWidget(saveAll_);
  saving->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  grid->addLayout(saving, 11, 0);
  connect(save_, &QPushButton::clicked, this, &CSelfTestDialog::hdl_BtnClicked_Save);
  connect(saveAll_, &QPushButton::clicked, this, &CSelfTestDialog::hdl_BtnClicked_SaveAll);

  // For each kind, the part used in file names and the name shown to the user. startRun looks a
  // kind up with at(), which throws for one missing here. The shown names must stay distinct,
  // since saving finds the file part by them.
  tests_ = {
      {kSelfTest, {"Self_Test", "Self Test"}},
      {kExcitationTest, {"Excitation_Test", "Excitation Test"}},
      {kMultiIepeTest, {"MultiIepe", "IEPE Test"}},
      {kAutoZero, {"Auto_Zero", "Auto Zero"}},
      {kGainCal, {"Gain_Cal", "Gain Cal"}},
      {kThreeWire, {"Three_Wire", "Three Wire"}},
      {kResetDefaults, {"Reset_Def", "Reset Default"}},
  };
  // Only some boards have these tests; updateButtonsForBoard shows the buttons when such a board
  // gets a row.
  for (int hidden : {kExcitationTest, kThreeWire, kMultiIepeTest}) runButtons_[hidden]->hide();

  // A null parent or one without a theme fails the cast and leaves the picture set above.
  if (const auto* theme = dynamic_cast<const VxIconTheme*>(parent))
    icon_->setPixmap(theme->themeIcon("selftest.png").pixmap(512, 512));
  setWindowIcon(createWindowIcon());
  setWindowTitle("Hardware Tools");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// The view lets go of the model before the model goes.
CSelfTestDialog::~CSelfTestDialog() { tree_->setModel(nullptr); }

QString CSelfTestDialog::formText(const char* text) const { return QCoreApplication::translate(kFormContext, text); }

// The flags are set before the rows are built, as each row takes demo_ and the choice of buttons
// reads factory_. A null item leaves both allBoards_ and demo_ false and the list empty.
void CSelfTestDialog::setup(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item, bool factoryTest) {
  model_ = model;
  item_ = item;
  factory_ = factoryTest;
  setWindowTitle(factory_ ? "Hardware Tools: Factory Tests" : "Hardware Tools: Self Tests");
  allBoards_ = item_ && item_->getType() == exq::item_type::kEnclosure;
  demo_ = item_ && item_->getBranch() == exq::BRANCH_SIMULATION;
  buildResultSet();
  showResultSet();
}

// Decides by parts of the board's name. A name with "-MULTI-S1" also holds "-MULTI", so it brings
// both the excitation and the three-wire button; adding "-43" in factory mode brings the IEPE
// button too.
void CSelfTestDialog::updateButtonsForBoard(const std::string& text) {
  // Shown once, shown for the dialog's life.
  if (holds(text, "-MULTI")) runButtons_[kExcitationTest]->show();
  if (holds(text, "-MULTI-S1")) runButtons_[kThreeWire]->show();
  if ((holds(text, "-MULTI") || holds(text, "-ACC")) && holds(text, "-43") && factory_)
    runButtons_[kMultiIepeTest]->show();
}

// The row keeps the tree item beside the copied ids, because saving later asks it for the serial
// number.
void CSelfTestDialog::appendRow(const std::shared_ptr<exq::DeviceItem>& board, std::int32_t slot,
                                std::int32_t segment) {
  const std::string name = firstText(board);
  updateButtonsForBoard(name);
  auto row = std::make_shared<ReportItem>(board->getBoardId(), slot, segment, demo_, name);
  row->treeItem = board;
  root_->children.push_back(std::move(row));
}

// Rebuilds the rows from the chosen item: one row for a single board or controller, or a row for
// each board and controller of an enclosure. Another type of item leaves the list empty, and
// startRun then does nothing.
void CSelfTestDialog::buildResultSet() {
  root_->clear();
  if (!item_) return;
  const std::int32_t type = item_->getType();
  if (type == exq::item_type::kBoard || type == exq::item_type::kController || type == kUnplacedBoard) {
    allBoards_ = false;
    // A slot item of that type that carries no board has nothing to test.
    const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item_);
    if (!board) return;
    const auto* controller = dynamic_cast<const exq::ControllerItem*>(board.get());
    const std::int32_t segment = controller ? controller->getSegmentId() : -1;
    // A row carries either a slot or a segment, with -1 for the other. A board in slot 4 becomes
    // (4, -1) and a controller of segment 2 becomes (-1, 2); a controller without a segment falls
    // back to its slot.
    appendRow(board, segment == -1 ? board->getSlot() : -1, segment);
    return;
  }
  if (type != exq::item_type::kEnclosure) return;
  allBoards_ = true;
  // Boards come first and controllers after them. This order decides the row numbers and the order
  // in which a run visits the boards.
  for (const exq::SystemTreeItemPtr& child : item_->getChildren())
    if (child->getType() == exq::item_type::kBoard)
      if (const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(child)) appendRow(board, board->getSlot(), -1);
  for (const exq::SystemTreeItemPtr& group : item_->getChildren()) {
    // Controllers are not direct children of the enclosure here; they are taken from the info
    // group of this name.
    if (group->getType() != exq::item_type::kInfo || group->name() != kControllerGroup) continue;
    for (const exq::SystemTreeItemPtr& child : group->getChildren())
      if (const auto controller = std::dynamic_pointer_cast<exq::ControllerItem>(child);
          controller && child->getType() == exq::item_type::kController)
        appendRow(controller, -1, controller->getSegmentId());
  }
}

// Hands the rows to the model after each rebuild. For a demo item the runs that calibrate or reset
// are greyed out, while the self test stays available and reports its rows as not performed.
void CSelfTestDialog::showResultSet() {
  results_->setResults(root_);
  for (QPushButton* b : {runButtons_[kSelfTest], save_, close_, saveAll_}) b->setEnabled(true);
  if (demo_)
    for (int kind : {kAutoZero, kGainCal, kThreeWire, kResetDefaults}) runButtons_[kind]->setEnabled(false);
}

void CSelfTestDialog::hdl_BtnClicked_Perform() { startRun(kSelfTest); }
void CSelfTestDialog::hdl_BtnClicked_PerformEx() { startRun(kExcitationTest); }
void CSelfTestDialog::hdl_BtnClicked_PerformMULTIIepe() { startRun(kMultiIepeTest); }
void CSelfTestDialog::hdl_BtnClicked_AutoZero() { startRun(kAutoZero); }
void CSelfTestDialog::hdl_BtnClicked_GainCal() { startRun(kGainCal); }

// The wiring has to be changed by hand before this run, so it asks first. Cancel is the default
// button, and closing the box any other way than by OK starts nothing.
void CSelfTestDialog::hdl_BtnClicked_ThreeWire() {
  QMessageBox question(QMessageBox::Information, tr("Three wire offest"),
                       tr("Please disconnect all sensors on all channels on this KORVA-module.\n"
                          "Please connect the 3Wire-Type2 calibration-connector to this KORVA-module.\n\n"
                          "Press OK to proceed with this operation, or cancel to abort."),
                       QMessageBox::Ok | QMessageBox::Cancel, this);
  question.setDefaultButton(QMessageBox::Cancel);
  if (question.exec() == QMessageBox::Ok) startRun(kThreeWire);
}

void CSelfTestDialog::hdl_BtnClicked_ResetDefaults() { startRun(kResetDefaults); }

void CSelfTestDialog::hdl_BtnClicked_Close() { close(); }

// Runs one kind of test over the shown rows. The rows are rebuilt and marked as in progress, a
// worker thread talks to the model while the busy dialog's modal loop runs, and takeRunOutcome
// fills the rows when the worker is done.
void CSelfTestDialog::startRun(int kind) {
  kind_ = kind;
  displayName_ = tests_.at(kind).second;
  const std::string status = " " + displayName_ + "  IN PROGRESS...";
  // Fresh rows carry no result text, so results of an earlier run cannot be saved under this run's
  // name.
  buildResultSet();
  showResultSet();
  // Without rows there is nothing to test, and no busy dialog appears.
  if (results_->rowCount() == 0) return;
  root_->resultXml.clear();
  results_->resetResults(QString::fromStdString(status));
  // Paints at once instead of waiting for the event loop, so the status is visible before the busy
  // dialog comes up.
  tree_->repaint();

  // The worker gets copies of the ids and flags, so it need not read rows or widgets that belong
  // to the GUI thread. The model is passed as a pointer and must outlive the run.
  RunInput input;
  input.model = model_;
  input.kind = kind;
  input.factory = factory_;
  input.demo = demo_;
  input.inProgress = status;
  // The ids follow the order of the rows; takeRunOutcome relies on it to match results by
  // position.
  for (const ReportItemPtr& row : root_->children) input.boardIds.push_back(row->boardId);
  RunOutcome (*worker)(const RunInput&) = nullptr;
  switch (kind) {
    case kAutoZero:
      worker = &CSelfTestDialog::runAutoZero;
      break;
    case kGainCal:
      worker = &CSelfTestDialog::runGainCal;
      break;
    case kThreeWire:
      worker = &CSelfTestDialog::runThreeWire;
      break;
    case kResetDefaults:
      worker = &CSelfTestDialog::runResetDefaults;
      break;
    default:
      // Takes the self test, the excitation test and the IEPE test, which runHardwareCheck tells
      // apart by the kind.
      worker = &CSelfTestDialog::runHardwareCheck;
  }
  const RunTexts texts = busyTexts(kind);
  ProgressAnimation* busy = createProgressAnimation(texts.title, texts.message, kSelfTestBusyFace, this);
  std::int32_t workResult = 0;
  std::thread* thread = startProgressWorker(
      busy,
      [input = std::move(input), worker, mailbox = mailbox_, dialog = this]() -> std::int32_t {
        // If the worker function throws, nothing is put and no call is queued, so the rows keep
        // their status until the check of workResult below.
        mailbox->put(worker(input));
        // Before the busy dialog's close, which the worker frame posts when
        // this returns: the rows are filled within the modal loop.
        QMetaObject::invokeMethod(dialog, "takeRunOutcome", Qt::QueuedConnection);
        return 0;
      },
      workResult);
  // Returns after the modal loop has ended; workResult is read only after that.
  execProgressAnimation(thread, busy);
  // A worker that threw or never started fetched nothing: no row may stay
  // "in progress" as if it went on.
  if (workResult != 0) {
    results_->resetResults(kUnknown);
    results_->setAllTexts(displayName_);
  }
}

// Runs on the GUI thread. startRun queues it by its name as a string, which the compiler does not
// check, so a rename must be made there as well.
void CSelfTestDialog::takeRunOutcome() {
  RunOutcome outcome;
  // Without a waiting outcome the rows stay untouched.
  if (!mailbox_->take(outcome)) return;
  // Rows and outcomes are matched by position, and the smaller count keeps both lists within
  // bounds.
  const std::size_t rows = std::min(outcome.size(), root_->children.size());
  // A reset yields a status and no result text. Its rows therefore keep an empty resultXml, and
  // both save buttons find nothing to write.
  if (kind_ == kResetDefaults) {
    QStringList statuses;
    for (std::size_t i = 0; i < rows; ++i) statuses << QString::fromStdString(outcome[i].status);
    results_->setStatusTexts(statuses, static_cast<int>(rows));
  } else {
    for (std::size_t i = 0; i < rows; ++i) {
      ReportItem& row = *root_->children[i];
      // The outcome is a local that nobody reads afterwards, so its texts and child rows are moved
      // and not copied.
      row.resultXml = std::move(outcome[i].resultXml);
      row.result = std::move(outcome[i].status);
      row.children = std::move(outcome[i].children);
    }
  }
  results_->setAllTexts(displayName_);
  // The first row is made current and selected, so its result stands out right after the run.
  if (kind_ == kThreeWire && results_->rowCount() > 0) {
    const QModelIndex first = results_->index(0, 0);
    tree_->setCurrentIndex(first);
    tree_->selectionModel()->select(first, QItemSelectionModel::Select | QItemSelectionModel::Current);
  }
}

// Gives one entry for each board, as a real run does, so the matching by position still holds.
CSelfTestDialog::RunOutcome CSelfTestDialog::notPerformed(const RunInput& input) {
  RunOutcome outcome(input.boardIds.size());
  for (RowOutcome& row : outcome) row.status = kNotPerformed;
  return outcome;
}

// Fetches and parses the result of each board in the order of the ids. The getter is a member of
// the model, which lets the different tests share this loop.
CSelfTestDialog::RunOutcome CSelfTestDialog::fetchResults(const RunInput& input, ResultGetter getter) {
  RunOutcome outcome;
  for (std::int32_t board : input.boardIds) {
    RowOutcome row;
    (input.model->*getter)(board, row.resultXml);
    // Renumbered before parsing, and the same text is kept for saving, so the file and the shown
    // rows agree on the channel numbers.
    row.resultXml = renumberChannels(row.resultXml);
    // The reader leaves a row without board elements as it stood.
    auto parsed = std::make_shared<ReportItem>();
    // Set before parsing, so a result without board elements shows the in-progress text instead of
    // an empty one.
    parsed->result = input.inProgress;
    if (parseCheckResults(row.resultXml, parsed) != 0) {
      // The text that could not be parsed stays in the row, so it can still be saved.
      row.status = kUnknown;
    } else {
      row.status = std::move(parsed->result);
      row.children = std::move(parsed->children);
    }
    outcome.push_back(std::move(row));
  }
  return outcome;
}

// Sends the requests for all boards first and fetches the results in a second pass. The request
// and the getter must belong to the same test.
CSelfTestDialog::RunOutcome CSelfTestDialog::runRequests(const RunInput& input, Request request, ResultGetter getter) {
  // A demo board has nothing to test.
  if (input.demo) return notPerformed(input);
  // The codes are not looked at: the results tell what happened.
  for (std::int32_t board : input.boardIds) request(*input.model, board, input);
  return fetchResults(input, getter);
}

// The excitation and IEPE tests are chosen by their kind whatever the mode; factory mode makes a
// difference only for the plain self test. The excitation test also has a getter of its own, while
// the IEPE test reads its result through the ordinary one.
CSelfTestDialog::RunOutcome CSelfTestDialog::runHardwareCheck(const RunInput& input) {
  return runRequests(
      input,
      [](exq::IfSystemModel& model, std::int32_t board, const RunInput& in) {
        const char* test = in.kind == kExcitationTest  ? "excitationtest"
                           : in.kind == kMultiIepeTest ? "hsmulti_iepe_test"
                           : in.factory                ? "factorytest"
                                                       : "";
        return model.hardwareCheck(board, test);
      },
      input.kind == kExcitationTest ? &exq::IfSystemModel::getAiHardwareCheckResult
                                    : &exq::IfSystemModel::getHardwareCheckResult);
}

// Factory mode plays no part here; the request is the same for each board.
CSelfTestDialog::RunOutcome CSelfTestDialog::runAutoZero(const RunInput& input) {
  return runRequests(
      input,
      [](exq::IfSystemModel& model, std::int32_t board, const RunInput&) { return model.amplifierOffset(board); },
      &exq::IfSystemModel::getAmplifierOffsetResult);
}

CSelfTestDialog::RunOutcome CSelfTestDialog::runGainCal(const RunInput& input) {
  return runRequests(
      input, [](exq::IfSystemModel& model, std::int32_t board, const RunInput&) { return model.selfjustage(board); },
      &exq::IfSystemModel::getSelfjustageResult);
}

// Reached only after the user confirmed the wiring in hdl_BtnClicked_ThreeWire.
CSelfTestDialog::RunOutcome CSelfTestDialog::runThreeWire(const RunInput& input) {
  return runRequests(
      input,
      [](exq::IfSystemModel& model, std::int32_t board, const RunInput&) {
        return model.threeWireLineResistance(board);
      },
      &exq::IfSystemModel::getThreeWireLineResistanceResult);
}

// Each row's own board is reset and shows its own result, whatever board
// ids an enclosure's rows carry.
CSelfTestDialog::RunOutcome CSelfTestDialog::runResetDefaults(const RunInput& input) {
  // This run does not go through runRequests, so it needs its own check for demo boards.
  if (input.demo) return notPerformed(input);
  RunOutcome outcome;
  // Each board is reset and asked for its result before the next one is touched, unlike the two
  // passes of runRequests.
  for (std::int32_t board : input.boardIds) {
    // A reset that was not sent (no node) is no pass.
    std::int32_t code = input.model->resetSelfCal(board);
    // The result is asked for only when the reset itself returned 0; otherwise that first code is
    // kept and shown.
    if (code == 0) code = input.model->getResetSelfCalResult(board);
    RowOutcome row;
    // The code follows the word directly: 0 gives "  PASSED" and 5 gives "  FAILED5".
    row.status = code == 0 ? "  PASSED" : "  FAILED" + std::to_string(code);
    outcome.push_back(std::move(row));
  }
  return outcome;
}

// Finds the board row whose result "Save Single" writes. It starts from the first row, moves to
// the user's choice if there is one, and climbs from a check row to its board. An empty list gives
// null.
ReportItemPtr CSelfTestDialog::boardRowToSave() const {
  if (results_->rowCount() == 0) return nullptr;
  QModelIndex index = results_->index(0, 0);
  const QModelIndex current = tree_->currentIndex();
  // A view can have a current index that is not selected, so both are asked for. With a single row
  // the choice does not matter and the first row stands.
  if (results_->rowCount() >= 2 && current.isValid() && tree_->selectionModel()->isSelected(current)) index = current;
  auto* entry = static_cast<TestModelEntry*>(index.internalPointer());
  // A check row leads to its board row.
  while (entry && entry->report && entry->report->itemIndex == -1 && entry->parent && entry->parent->report)
    entry = entry->parent;
  return entry ? entry->getReport() : nullptr;
}

namespace {

// Where saved results go: the device library's results folder, which the
// report package collects; the configuration folder only while the library
// names none.
std::string resultsFolderOf(exq::IfSystemModel* model) {
  // Without a model the folder is empty, and the file dialog gets no folder to start from.
  if (!model) return {};
  const std::string results = model->getTestResultsFolder();
  if (!results.empty()) return results;
  UNI_LOG(olv, warning) << "The device library names no folder for test results; the configuration's is proposed";
  return model->getConfigFolder();
}

}  // namespace

// Writes the result of one board. A row without a result text, such as before the first run or
// after a reset, ends here without a dialog.
void CSelfTestDialog::hdl_BtnClicked_Save() {
  const ReportItemPtr row = boardRowToSave();
  if (!row || row->resultXml.empty()) return;
  const std::string folder = resultsFolderOf(model_);
  std::string proposed = folder;
  // A null or foreign tree item fails the cast and gives an empty serial number; then just the
  // folder is proposed, without a file name.
  const auto* board = dynamic_cast<const exq::DeviceItem*>(row->treeItem.get());
  const std::string serial = board ? board->getSerialNumber() : std::string();
  if (!serial.empty()) {
    std::string filePart;
    // Looks up the file part by the name of the last run, the reverse of the lookup in startRun.
    for (const auto& [kind, names] : tests_)
      if (names.second == displayName_) filePart = names.first;
    // A gain calibration of board "B" with serial "12" in folder "/r" proposes
    // "/r/Gain_Cal_B_12.xml".
    proposed = folder + "/" + filePart + "_" + row->name + "_" + serial + ".xml";
  }
  const QString name =
      QFileDialog::getSaveFileName(this, tr("Select File to Save"), QString::fromStdString(proposed),
                                   tr("Config Files (*.xml)"), nullptr, QFileDialog::DontUseNativeDialog);
  // The writer logs a failure; the dialog has no message of its own.
  if (!name.isEmpty()) saveResultFile(row->resultXml, name.toStdString());
}

// Collects the results of the rows that have one and writes them through a single file name. Rows
// without a result are skipped, and if none has one no dialog opens.
void CSelfTestDialog::hdl_BtnClicked_SaveAll() {
  std::vector<std::string> texts;
  for (const ReportItemPtr& row : root_->children)
    if (row && !row->resultXml.empty()) texts.push_back(row->resultXml);
  if (texts.empty()) return;
  const QString folder = QString::fromStdString(resultsFolderOf(model_));
  // Only the folder is proposed, since several boards share the file. A cancelled dialog returns
  // an empty name, and nothing is written.
  const QString name = QFileDialog::getSaveFileName(this, tr("Select File to Save"), folder, tr("Config Files (*.xml)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
  if (!name.isEmpty()) saveAllResults(texts, name.toStdString());
}
