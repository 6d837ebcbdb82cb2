// The single-file firmware update and the firmware selection: their forms,
// the file naming and the run.
#include "dialogs/fw_update_pro_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "exq/listing_readers.h"
#include "exq/system_model.h"
#include "firmware_table.h"
#include "support/status_texts.h"
#include "widgets/progress_animation.h"
#include "widgets/window_icon.h"

namespace {

// Updates a single board from one chosen firmware file and offers a list dialog for choosing it.
// setTarget fills the status table and remembers the component kind of the rows. Auto, Select and
// Browse all write the file name line, whose change signal re-evaluates the Update button. Update
// copies the name, runs firmware_update::runFirmwareFileUpdate on a worker thread and writes the
// result into the row outcomeRow picks. CFWSelectDialog hands its choice back through
// getSelection, which is empty unless OK was accepted.
constexpr const char* kProForm = "DialogFWUpdatePro";
constexpr const char* kSelectForm = "DialogFirmwareSelect";

QString proText(const char* text) { return QCoreApplication::translate(kProForm, text); }

// Takes texts that are already translated, because the two dialogs here use different translation
// contexts.
QPushButton* makeProButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->setAutoDefault(false);
  return button;
}

// Clears only the context help bit, so the other window flags of the dialog stay as they were.
void setFirmwareDialogWindow(QDialog* dialog, const QString& title) {
  dialog->setWindowIcon(createWindowIcon());
  dialog->setWindowTitle(title);
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

}  // namespace

CFWUpdateProDialog::CFWUpdateProDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(kProForm);
  resize(833, 460);
  setMinimumSize(500, 350);
  setWindowModality(Qt::ApplicationModal);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 12);

  m_Tbl_Status = new QTableWidget(1, 8, this);
  m_Tbl_Status->setObjectName("m_Tbl_Status");
  m_Tbl_Status->setSelectionMode(QAbstractItemView::NoSelection);
  m_Tbl_Status->setFocusPolicy(Qt::StrongFocus);
  m_Tbl_Status->setMinimumHeight(50);
  m_Tbl_Status->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_Tbl_Status->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Tbl_Status->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  m_Tbl_Status->setShowGrid(true);
  m_Tbl_Status->setWordWrap(true);
  m_Tbl_Status->horizontalHeader()->setStretchLastSection(true);
  m_Tbl_Status->verticalHeader()->hide();
  // Sets the column count and labels that fillFirmwareRow and the result cells rely on.
  firmware_update::setFirmwareHeaders(m_Tbl_Status);
  grid->addWidget(m_Tbl_Status, 0, 0, 1, 5);

  auto* fileLabel = new QLabel(proText("Firmware file name"), this);
  fileLabel->setObjectName("label");
  fileLabel->setFixedHeight(20);
  m_Line_Filename = new QLineEdit(this);
  m_Line_Filename->setObjectName("m_Line_Filename");
  auto* fileColumn = new QVBoxLayout;
  fileColumn->addWidget(fileLabel);
  fileColumn->addWidget(m_Line_Filename);
  grid->addLayout(fileColumn, 1, 0, 1, 5);

  m_Btn_Auto = makeProButton(this, "m_Btn_Auto", proText("Auto"),
                             proText("Automatically select the best firmware for the board"));
  m_Btn_List = makeProButton(this, "m_Btn_List", proText("Select ..."),
                             proText("Select the firmware from a list of all available firmwares"));
  m_Btn_Browse = makeProButton(this, "m_Btn_Browse", proText("Browse ..."),
                               proText("Use the file browser to select an arbitrary file"));
  auto* choose = new QHBoxLayout;
  for (QPushButton* button : {m_Btn_Auto, m_Btn_List, m_Btn_Browse}) {
    button->setMaximumSize(90, 25);
    choose->addWidget(button);
  }
  choose->addStretch(1);
  grid->addLayout(choose, 2, 0, 1, 5);

  // This expanding row takes the spare height, which keeps the note and the buttons at the bottom.
  grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
  auto* note = new QLabel(proText("Please do not switch the boards off during the update process!\nPower cycle the "
                                  "system after the Firmware Update!"),
                          this);
  note->setObjectName("label_2");
  note->setTextFormat(Qt::PlainText);
  grid->addWidget(note, 6, 0, 1, 5);

  m_Btn_Update =
      makeProButton(this, "m_Btn_Update", proText("Update"), proText("Update the board with the selected firmware"));
  m_Btn_Update->setMinimumSize(90, 30);
  // Stays disabled until a file name is set; setControlsEnabled decides from then on.
  m_Btn_Update->setEnabled(false);
  m_Btn_Close = makeProButton(this, "m_Btn_Close", proText("Close"), proText("Exit"));
  grid->addWidget(m_Btn_Update, 9, 0);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 9, 1, 1, 3);
  grid->addWidget(m_Btn_Close, 9, 4);

  setFirmwareDialogWindow(this, proText("Firmware Update PRO"));
  // textChanged also fires when the program sets the text, so the three choosing buttons need no
  // call of their own to refresh the Update button.
  connect(m_Line_Filename, &QLineEdit::textChanged, this, &CFWUpdateProDialog::hdl_Filename_Chnaged);
  connect(m_Btn_Auto, &QPushButton::clicked, this, &CFWUpdateProDialog::hdl_Btn_Auto);
  connect(m_Btn_List, &QPushButton::clicked, this, &CFWUpdateProDialog::hdl_Btn_List);
  connect(m_Btn_Browse, &QPushButton::clicked, this, &CFWUpdateProDialog::hdl_Btn_Browse);
  connect(m_Btn_Update, &QPushButton::clicked, this, &CFWUpdateProDialog::hdl_Btn_Update);
  connect(m_Btn_Close, &QPushButton::clicked, this, &CFWUpdateProDialog::hdl_Btn_Close);
}

CFWUpdateProDialog::~CFWUpdateProDialog() = default;

void CFWUpdateProDialog::setTarget(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item) {
  model_ = model;
  item_ = item;
  if (!item) {
    close();
    return;
  }
  // The device check belongs to the call: fillTable uses the cast item without testing it.
  for (const exq::SystemTreeItemPtr& next : firmware_update::walkSubtree(item))
    if (firmware_update::isBoardType(next->getType()) && std::dynamic_pointer_cast<exq::DeviceItem>(next))
      fillTable(next);
  // The user cannot type a name; setText still works, so the line changes only through the three
  // choosing buttons.
  m_Line_Filename->setReadOnly(true);
  m_Tbl_Status->resizeColumnsToContents();
  setControlsEnabled(true);
}

// Starts over for the given board, which must be a device item: old kinds and cells go, the
// headers stay. The board name appears in all filled rows here, and a missing installed version
// reads NA.
void CFWUpdateProDialog::fillTable(const exq::SystemTreeItemPtr& item) {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  rowKinds_.clear();
  m_Tbl_Status->clearContents();
  const auto& listings = board->getKeyedTexts();
  m_Tbl_Status->setRowCount(static_cast<int>(listings.size()));
  const QString name = QString::fromStdString(board->getFirstText());
  for (const exq::BoardFirmwareStatus& listing : listings) {
    // Taken before the kind is appended, so rowKinds_[row] is the kind of that table row: listings
    // of kinds 0 and 1 give {0, 1}.
    const int row = static_cast<int>(rowKinds_.size());
    // Appended before the row is filled, so a listing whose versions cannot be compared still has
    // a row outcomeRow can find. The listings after it get neither a kind nor cell texts.
    rowKinds_.push_back(listing.kind);
    if (!firmware_update::fillFirmwareRow(m_Tbl_Status, row, *board, listing, {name, proText("NA"), true})) return;
  }
}

// Finds the table row that reports on a component. With rowKinds_ {0, 1}, kind 1 gives row 1; an
// empty table gives -1, which callers must test before writing a cell.
int CFWUpdateProDialog::outcomeRow(std::int32_t kind) const {
  if (m_Tbl_Status->rowCount() == 0) return -1;
  for (std::size_t row = 0; row < rowKinds_.size() && row < static_cast<std::size_t>(m_Tbl_Status->rowCount()); ++row)
    if (rowKinds_[row] == kind) return static_cast<int>(row);
  // A kind that is not listed, such as the -1 of a file with another extension, is reported in the
  // first row.
  return 0;
}

void CFWUpdateProDialog::setControlsEnabled(bool on) {
  for (QPushButton* button : {m_Btn_Auto, m_Btn_List, m_Btn_Browse, m_Btn_Close}) button->setEnabled(on);
  // Update needs more than the permission: a file name and an item in the system branch. item_ is
  // tested before getBranch is called on it.
  m_Btn_Update->setEnabled(on && !m_Line_Filename->text().isEmpty() && item_ &&
                           item_->getBranch() == exq::BRANCH_SYSTEM);
}

// Runs on each change of the file name; an emptied line disables Update and leaves the other
// buttons usable.
void CFWUpdateProDialog::hdl_Filename_Chnaged() { setControlsEnabled(true); }

// Takes the file name from the board's listing of kind 0, the Base component. An empty name
// empties the line and thereby disables Update.
void CFWUpdateProDialog::hdl_Btn_Auto() {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item_);
  if (!board) return;
  std::string fileName;
  exq::parseFirmwareInfo(board->getKeyedText(0), nullptr, nullptr, &fileName);
  m_Line_Filename->setText(QString::fromStdString(fileName));
}

void CFWUpdateProDialog::hdl_Btn_Browse() {
  if (!model_) return;
  // The filter admits any file, as the component is decided later from the extension; one that is
  // neither rpd nor bin ends in kNoRequest.
  const QString chosen = QFileDialog::getOpenFileName(
      this, proText("Select Firmware File"), QString::fromStdString(model_->getConfigFolder()),
      proText("Firmware Files (*.*)"), nullptr, QFileDialog::DontUseNativeDialog);
  // A cancelled file dialog returns an empty string, and the earlier name stays.
  if (!chosen.isEmpty()) m_Line_Filename->setText(chosen);
}

void CFWUpdateProDialog::hdl_Btn_List() {
  if (!model_) return;
  auto* select = new CFWSelectDialog(this);
  std::vector<std::string> files;
  model_->getFirmwareFiles(files);
  select->setEntries(files);
  select->exec();
  // Read whatever way the list was closed, and before the dialog is deleted. Cancel leaves the
  // selection empty, so it also empties the line, unlike a cancelled Browse.
  m_Line_Filename->setText(select->getSelection());
  delete select;
}

void CFWUpdateProDialog::hdl_Btn_Update() {
  if (m_Line_Filename->text().isEmpty() || !model_) return;
  // The worker reads this copy, since widgets may only be used from the GUI thread.
  firmwareFile_ = m_Line_Filename->text().toStdString();
  const std::int32_t kind = firmware_update::firmwareKindOfFile(firmwareFile_);
  const int row = outcomeRow(kind);
  setControlsEnabled(false);
  m_Btn_Update->setEnabled(false);
  // The old status is kept to put it back if no worker starts. The cell has no item when filling
  // ended before the status column, and the saved text is then empty.
  QTableWidgetItem* statusCell = row < 0 ? nullptr : m_Tbl_Status->item(row, firmware_update::kStatusColumn);
  const QString statusBefore = statusCell ? statusCell->text() : QString();
  if (row >= 0) firmware_update::setCellText(m_Tbl_Status, row, firmware_update::kStatusColumn, proText("Updating..."));
  // Paints at once, so the new status and the disabled buttons show before the busy dialog opens.
  repaint();

  busy_ = createProgressAnimation("Firmware Update PRO", "Performing Updates.", 0, this);
  // Carries only progress here: runFirmwareFileUpdate writes no cells, and this method sets them
  // itself in the GUI thread.
  firmware_update::QueuedFirmwareView view(m_Tbl_Status, busy_);
  std::int32_t result = 0;
  // The dialog's own item: one that is no device item gets no request.
  const exq::SystemTreeItemPtr target = item_;
  // The lambda copies target, which keeps the item alive for the run, but refers to the local
  // view, so this method must not return before the work ends.
  std::thread* worker = startProgressWorker(
      busy_,
      [this, &view, target] { return firmware_update::runFirmwareFileUpdate(*model_, view, target, firmwareFile_); },
      result);
  execProgressAnimation(worker, busy_);
  busy_ = nullptr;

  std::int32_t outcome = result == 0 ? firmware_update::kUpdated : firmware_update::kFailed;
  if (!worker) {
    // Nothing ran: the table stays as it was.
    if (row >= 0) firmware_update::setCellText(m_Tbl_Status, row, firmware_update::kStatusColumn, statusBefore);
  } else if (row >= 0) {
    firmware_update::setCellText(m_Tbl_Status, row, firmware_update::kStatusColumn,
                                 result == 0 ? proText("OK") : proText("Error!"));
    // Written for success and failure alike, with the raw result mapped first as in
    // updateComponent.
    firmware_update::setCellText(
        m_Tbl_Status, row, firmware_update::kResultColumn,
        QString::fromStdString(vema2explorer::getFirmwareMessage(vema2explorer::mapFirmwareUpdateResult(result))));
  }
  m_Tbl_Status->resizeColumnsToContents();
  repaint();
  // Recomputes the Update button from the file name and item instead of simply enabling it.
  setControlsEnabled(true);
  vema2explorer::showStatusMessage(proText("Firmware Update PRO").toStdString(), outcome, this);
}

void CFWUpdateProDialog::hdl_Btn_Close() { close(); }

CFWSelectDialog::CFWSelectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(kSelectForm);
  resize(605, 460);
  setMinimumSize(605, 460);
  setWindowModality(Qt::ApplicationModal);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setVerticalSpacing(9);
  m_Lst_Files = new QListWidget(this);
  m_Lst_Files->setObjectName("m_Lst_Files");
  m_Lst_Files->setAlternatingRowColors(true);
  m_Lst_Files->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_Lst_Files->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->addWidget(m_Lst_Files, 0, 0, 1, 3);
  auto* ok = makeProButton(this, "m_Btn_OK", QCoreApplication::translate(kSelectForm, "OK"), QString());
  auto* cancel = makeProButton(this, "m_Btn_Cancel", QCoreApplication::translate(kSelectForm, "Cancel"), QString());
  ok->setFixedSize(90, 40);
  cancel->setFixedSize(90, 40);
  grid->addWidget(ok, 1, 0);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
  grid->addWidget(cancel, 1, 2);
  setFirmwareDialogWindow(this, QCoreApplication::translate(kSelectForm, "Firmware Select"));
  connect(ok, &QPushButton::clicked, this, &CFWSelectDialog::hdl_ButtonClicked_OK);
  connect(cancel, &QPushButton::clicked, this, &CFWSelectDialog::hdl_ButtonClicked_Cancel);
}

CFWSelectDialog::~CFWSelectDialog() = default;

// Replaces the list and forgets an earlier choice. The first entry is preselected so that OK works
// at once; an empty list has no item 0 to select.
void CFWSelectDialog::setEntries(const std::vector<std::string>& entries) {
  entries_ = entries;
  selection_.clear();
  m_Lst_Files->clear();
  for (const std::string& entry : entries_) m_Lst_Files->addItem(QString::fromStdString(entry));
  if (m_Lst_Files->count() > 0) {
    m_Lst_Files->setCurrentRow(0);
    m_Lst_Files->item(0)->setSelected(true);
  }
}

void CFWSelectDialog::hdl_ButtonClicked_OK() {
  // With nothing selected, OK does nothing and the dialog stays open.
  if (m_Lst_Files->selectedItems().isEmpty() || !m_Lst_Files->currentItem()) return;
  // The only place that sets a choice, so the caller sees an empty string after any other way out.
  selection_ = m_Lst_Files->currentItem()->text();
  accept();
}

void CFWSelectDialog::hdl_ButtonClicked_Cancel() {
  // Cleared before the dialog ends, because the caller reads the selection without looking at the
  // result code.
  selection_.clear();
  reject();
}

// Closing counts as cancelling and leaves no selection behind.
void CFWSelectDialog::hdl_Evt_Close() { hdl_ButtonClicked_Cancel(); }
