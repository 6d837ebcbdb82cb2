// The enclosure-or-board firmware update dialog: its form, its listing and
// its runs.
#include "dialogs/fw_update_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "dialog_heading.h"
#include "firmware_table.h"
#include "support/status_texts.h"
#include "views/tr_devices.h"
#include "widgets/progress_animation.h"
#include "widgets/vx_icon_theme.h"
#include "widgets/window_icon.h"

namespace {

// Shows the firmware listings of the boards under a tree item and updates them on request.
// setTarget has to come first: it stores the model and item, walks the subtree and lets
// addItemRows fill the table and rows_ together. Update and Retry both lead to runUpdate, which
// locks the buttons, runs firmware_update::runFirmwareUpdate on a worker thread behind a busy
// dialog and then shows the outcome. The worker shares rows_ and retryEnabled_ with the dialog;
// the latter decides whether Retry can be pressed afterwards.
constexpr const char* kUpdateForm = "DialogFWUpdate";

QString updateText(const char* text) { return QCoreApplication::translate(kUpdateForm, text); }

QPushButton* makeUpdateButton(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* button = new QPushButton(updateText(text), parent);
  button->setObjectName(name);
  button->setFixedSize(100, 30);
  // Push buttons in a dialog are auto-default otherwise, and the Enter key could then start an
  // update.
  button->setAutoDefault(false);
  button->setToolTip(updateText(tip));
  return button;
}

}  // namespace

CFWUpdateDialog::CFWUpdateDialog(QWidget* parent) : QDialog(parent) {
  // Has to run before the pixmap below is loaded from the resource path.
  firmware_update::registerFirmwareResources();
  setObjectName(kUpdateForm);
  resize(752, 495);
  setWindowModality(Qt::ApplicationModal);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 12);

  m_icon = new QLabel(this);
  m_icon->setObjectName("m_icon");
  m_icon->setMaximumSize(64, 64);
  // The label scales whatever picture it gets, so the 512 pixel theme icon and the built-in one
  // both fit the 64 pixel limit.
  m_icon->setScaledContents(true);
  m_icon->setMargin(5);
  m_icon->setPixmap(QPixmap(":/icons/res/light/updatefw.png"));
  // A parent that supplies an icon theme replaces the built-in picture. The cast gives null for a
  // null parent or one without a theme, and the picture set above stays.
  if (const auto* theme = dynamic_cast<const VxIconTheme*>(parent))
    m_icon->setPixmap(theme->themeIcon("updatefw.png").pixmap(512, 512));
  QLabel* heading = dialogs::makeDialogHeading(updateText("Firmware Update"), this);
  auto* head = new QHBoxLayout;
  head->addWidget(m_icon);
  head->addWidget(heading, 1);
  grid->addLayout(head, 0, 0);

  m_Tbl_Boards = new QTableWidget(this);
  m_Tbl_Boards->setObjectName("m_Tbl_Boards");
  m_Tbl_Boards->setSelectionMode(QAbstractItemView::NoSelection);
  m_Tbl_Boards->setFocusPolicy(Qt::StrongFocus);
  m_Tbl_Boards->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  m_Tbl_Boards->setAlternatingRowColors(true);
  m_Tbl_Boards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_Tbl_Boards->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_Tbl_Boards->horizontalHeader()->setStretchLastSection(true);
  m_Tbl_Boards->verticalHeader()->hide();
  firmware_update::setFirmwareHeaders(m_Tbl_Boards);
  grid->addWidget(m_Tbl_Boards, 1, 0);

  auto* note = new QLabel(updateText("Please do not switch the boards off during the update process!\nPower cycle the "
                                     "system after the Firmware update!"),
                          this);
  note->setObjectName("label");
  note->setTextFormat(Qt::PlainText);
  grid->addWidget(note, 2, 0);

  m_Btn_Update = makeUpdateButton(this, "m_Btn_Update", "Update",
                                  "Perform a firmware upgrade procedure for all the available boards");
  m_Btn_Retry = makeUpdateButton(this, "m_Btn_Retry", "Retry Failed", "Retry the upgrade for the failed boards only");
  m_Btn_Close = makeUpdateButton(this, "m_Btn_Close", "Close", "Exit");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_Btn_Update);
  buttons->addWidget(m_Btn_Retry);
  buttons->addStretch(1);
  buttons->addWidget(m_Btn_Close);
  grid->addLayout(buttons, 3, 0);

  setWindowIcon(createWindowIcon());
  setWindowTitle(updateText("Firmware Update"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(m_Btn_Update, &QPushButton::clicked, this, &CFWUpdateDialog::hdl_Btn_Update);
  connect(m_Btn_Retry, &QPushButton::clicked, this, &CFWUpdateDialog::hdl_Btn_Retry);
  connect(m_Btn_Close, &QPushButton::clicked, this, &CFWUpdateDialog::hdl_Btn_Close);
}

// The widgets are children of the dialog, so Qt deletes them with it.
CFWUpdateDialog::~CFWUpdateDialog() = default;

void CFWUpdateDialog::setTarget(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item) {
  model_ = model;
  item_ = item;
  // Cleared before setButtonsEnabled runs at the end, so Retry starts disabled for a new target.
  retryEnabled_ = false;
  // Without an item there is nothing to list, so the dialog closes itself and leaves the table
  // alone.
  if (!item) {
    close();
    return;
  }
  // The walk puts parents before children, and the table rows follow that order.
  for (const exq::SystemTreeItemPtr& next : firmware_update::walkSubtree(item))
    if (firmware_update::isBoardType(next->getType())) addItemRows(next);
  m_Tbl_Boards->resizeColumnsToContents();
  m_Tbl_Boards->resizeRowsToContents();
  setButtonsEnabled(true);
}

// Adds one row per firmware listing of the board and records it in rows_ for the runs. Items that
// are no device add nothing.
void CFWUpdateDialog::addItemRows(const exq::SystemTreeItemPtr& item) {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  if (!board) return;
  const QString name = board->hasNoText() ? QString() : trDevices(QString::fromStdString(board->getFirstText()));
  bool first = true;
  for (const exq::BoardFirmwareStatus& listing : board->getKeyedTexts()) {
    const int row = m_Tbl_Boards->rowCount();
    m_Tbl_Boards->insertRow(row);
    // Only the board's first row carries its name: a board with a Base and an MCU listing shows
    // the name beside Base and an empty cell beside MCU.
    firmware_update::RowLook look{first ? name : QString(), updateText("Unknown"), false};
    first = false;
    // Versions that are no numbers end the board's listing: the row keeps
    // what it shows and no run visits it.
    if (!firmware_update::fillFirmwareRow(m_Tbl_Boards, row, *board, listing, look)) return;
    rows_.push_back({item, listing.kind, 0});
  }
}

void CFWUpdateDialog::hdl_Btn_Update() { runUpdate(false); }

void CFWUpdateDialog::hdl_Btn_Retry() { runUpdate(true); }

void CFWUpdateDialog::hdl_Btn_Close() { close(); }

// Retry needs a failure in the last run as well as the general permission. Close is locked along
// with the others during a run.
void CFWUpdateDialog::setButtonsEnabled(bool on) {
  m_Btn_Update->setEnabled(on);
  m_Btn_Close->setEnabled(on);
  m_Btn_Retry->setEnabled(on && retryEnabled_);
}

void CFWUpdateDialog::runUpdate(bool retry) {
  if (!model_) return;
  // Locked before the worker starts, so no second run can be started from the buttons while the
  // worker uses rows_ and retryEnabled_.
  setButtonsEnabled(false);
  busy_ = createProgressAnimation("Firmware Update", "Performing Updates.", 0, this);
  firmware_update::QueuedFirmwareView view(m_Tbl_Boards, busy_);
  std::int32_t result = 0;
  // The lambda refers to the local view and writes into the local result, so both must outlive the
  // worker; execProgressAnimation has to return only after its work is done.
  std::thread* worker = startProgressWorker(
      busy_,
      [this, &view, retry] {
        return firmware_update::runFirmwareUpdate(*model_, view, item_, rows_, retry, retryEnabled_);
      },
      result);
  execProgressAnimation(worker, busy_);
  busy_ = nullptr;
  // A worker that never started, or whose work threw, updated nothing the
  // user can rely on.
  if (result != firmware_update::kUpdated && result != firmware_update::kSkipped) result = firmware_update::kFailed;
  // Comes after the run because it reads the retryEnabled_ value the worker has just set.
  setButtonsEnabled(true);
  vema2explorer::showStatusMessage(updateText("Firmware Update").toStdString(), result, this);
}
