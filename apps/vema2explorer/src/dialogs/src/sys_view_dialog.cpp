// The system overview dialog's form, its table and the report's save.
#include "dialogs/sys_view_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <algorithm>
#include <array>

#include "exq/system_model.h"
#include "help_dialog_form.h"
#include "support/status_texts.h"
#include "views/copy_event_filter.h"
#include "views/tr_devices.h"
#include "widgets/window_icon.h"

namespace {

// Base models of the installed board listing whose EEPROM defaults hold no
// base calibration: a calibration date in their rows would be a leftover,
// not a calibration.
constexpr std::array<std::string_view, 7> kUncalibratedBaseModels = {
    "02000006",  // DI64
    "02000007",  // CAN-4
    "02000008",  // CANFD-4
    "0200000A",  // TIMING-GNSS
    "0200000B",  // TIMING-3
    "8200000C",  // CTRL-V2
    "8200000D",  // CTRL-V2A
};

// The report row's column (counted from 0) of each table column.
constexpr int kShortColumns[] = {0, 3, 5, 4, 7, 8, 17};
// Both lists start with 0, 3, 5, 4 and then part ways: report column 8, for example, is table
// column 5 in the short list and 6 here.
constexpr int kExtendedColumns[] = {0, 3, 5, 4, 6, 7, 8, 9, 11, 12, 10, 16, 15, 17, 18, 19, 21, 22, 20};
constexpr int kBaseNameColumn = 3;
// A report column like the one above, not a table column, so the checks in setReport() hold for
// both layouts.
constexpr int kBaseCalDateColumn = 8;

}  // namespace

// The match is exact and case-sensitive: "0200000A" is found, "0200000a" and an empty text are
// not.
bool isUncalibratedBaseModel(std::string_view baseModel) {
  return std::find(kUncalibratedBaseModels.begin(), kUncalibratedBaseModels.end(), baseModel) !=
         kUncalibratedBaseModels.end();
}

// The vector is a fresh copy, but its views point at string literals and so stay valid for the
// whole run.
std::vector<std::string_view> uncalibratedBaseModels() {
  return {kUncalibratedBaseModels.begin(), kUncalibratedBaseModels.end()};
}

CSysViewDialog::CSysViewDialog(QWidget* parent, exq::IfSystemModel* model) : QDialog(parent), model_(model) {
  // Paths starting with ":/" are read from Qt's resources, so these have to be registered before
  // the heading loads its icon.
  help_dialogs::registerHelpDialogResources();
  setObjectName("DialogSysOverview");
  resize(640, 500);
  auto* outer = new QGridLayout(this);
  auto* grid = new QGridLayout;
  QLabel* icon = help_dialogs::addHeading(grid, this, ":/icons/res/light/info.png", tr("System Overview"));
  icon->setMargin(5);
  auto* group = new QGroupBox(this);
  group->setObjectName("groupBox");
  auto* groupGrid = new QGridLayout(group);
  table_ = new QTableWidget(group);
  table_->setObjectName("m_Tbl_Report");
  table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  table_->setAlternatingRowColors(true);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setCornerButtonEnabled(false);
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groupGrid->addWidget(table_, 0, 0, 1, 3);
  QPushButton* saveButton = help_dialogs::fixedButton(group, "m_btn_save", tr("Save"));
  QPushButton* closeButton = help_dialogs::fixedButton(group, "m_btn_close", tr("Close"));
  groupGrid->addWidget(saveButton, 2, 0);
  // The expanding spacer takes up the spare width and keeps Save at the left edge and Close at the
  // right.
  groupGrid->addItem(new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1);
  groupGrid->addWidget(closeButton, 2, 2);
  grid->addWidget(group, 1, 0, 1, 3);
  outer->addLayout(grid, 0, 0);
  help_dialogs::showThemedPicture(icon, parent, "info.png");

  setWindowIcon(createWindowIcon());
  setWindowTitle(tr("System Overview"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(closeButton, &QPushButton::clicked, this, &CSysViewDialog::hdl_ButtonClose);
  connect(saveButton, &QPushButton::clicked, this, &CSysViewDialog::save);
}

CSysViewDialog::~CSysViewDialog() = default;

// Row 0 of the report holds the headings and the rest are data, so n rows give n - 1 table rows.
// The kind and the extended flag are stored even for an empty report, since save() and set_pos()
// read them later; the table then stays as it was.
void CSysViewDialog::setReport(std::int32_t systemKind, const std::vector<SystemReportRow>& rows, bool extended) {
  systemKind_ = systemKind;
  rows_ = rows;
  extended_ = extended;
  if (rows.empty()) return;
  const int* columns = extended ? kExtendedColumns : kShortColumns;
  const int count =
      extended ? static_cast<int>(std::size(kExtendedColumns)) : static_cast<int>(std::size(kShortColumns));
  table_->setColumnCount(count);
  QStringList headings;
  for (int column = 0; column < count; ++column) {
    const QString title = QString::fromStdString(rows.front().texts[static_cast<std::size_t>(columns[column])]);
    headings << (column == 0 ? trDevices(title) : title);
  }
  // Qt labels only columns that exist, so the column count is set first.
  table_->setHorizontalHeaderLabels(headings);
  table_->setRowCount(static_cast<int>(rows.size()) - 1);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const SystemReportRow& row = rows[i];
    const bool uncalibrated = isUncalibratedBaseModel(row.texts[kBaseNameColumn]);
    for (int column = 0; column < count; ++column) {
      const int from = columns[column];
      QString text = QString::fromStdString(row.texts[static_cast<std::size_t>(from)]);
      if (from == 0) text = trDevices(text);
      // A row with "02000007" in report column 3 gets an empty date cell, while other rows keep
      // theirs. The report row itself stays unchanged.
      if (from == kBaseCalDateColumn && uncalibrated) text.clear();
      // The table owns its items and deletes the one a new item replaces, so a later report can
      // fill the same cells.
      table_->setItem(static_cast<int>(i) - 1, column, new QTableWidgetItem(text));
    }
  }
  // The lookup among the table's children keeps a second report from installing another filter.
  if (!table_->findChild<CopyEventFilter*>()) table_->installEventFilter(new CopyEventFilter(table_));
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
}

void CSysViewDialog::hdl_ButtonClose() { close(); }

void CSysViewDialog::save() {
  const QString folder = QString::fromStdString(model_->getConfigFolder());
  const QString file =
      QFileDialog::getSaveFileName(this, tr("Select File to Save"), folder, tr("Config Files (*.txt)"));
  if (file.isEmpty()) return;
  // The model writes the report from the kind and the extended flag; the table's cells, with their
  // blanked dates, are not passed on.
  const std::int32_t result = model_->saveSystemReport(file.toStdString(), systemKind_, extended_);
  if (result != 0)
    vema2explorer::showErrorMessage(
        "Error Information", "Saving the system report failed.  [" + vema2explorer::uniOsalErrorName(result) + "]    ",
        this);
}

// Centres the dialog on its parent. It needs the flag stored by setReport(), as an extended report
// doubles the current width, 640 becoming 1280.
void CSysViewDialog::set_pos(int correction_h, int correction_w) {
  resize(extended_ ? 2 * width() : width(), height());
  const QWidget* parent = parentWidget();
  if (!parent) return;
  QRect area = parent->geometry();
  // The corrections trim the bottom and right edges, which moves the centre up and left by half
  // their size.
  area.setHeight(area.height() - correction_h);
  area.setWidth(parent->width() - correction_w);
  // With a parent of 1000 x 800 at (100, 100), no corrections and a 640 x 500 dialog, the centres
  // (599, 499) and (319, 249) give the position (280, 250).
  move(area.center() - rect().center());
}
