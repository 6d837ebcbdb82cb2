// The firmware dialogs' table: its headers, its rows and the queued view
// of a run.
#include "firmware_table.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMetaObject>
#include <QTableWidget>

#include "exq/listing_readers.h"
#include "support/status_texts.h"
#include "widgets/progress_animation.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void initFirmwareResources() { Q_INIT_RESOURCE(firmware_dialogs); }

namespace firmware_update {
namespace {

QString unknownText() { return QCoreApplication::translate("DialogFWUpdate", "Unknown"); }

}  // namespace

void registerFirmwareResources() {
  // The local static runs its initialiser on the first call and skips it afterwards, so every
  // dialog can call this from its constructor.
  static const bool registered = [] {
    initFirmwareResources();
    return true;
  }();
  (void)registered;
}

void setFirmwareHeaders(QTableWidget* table) {
  // The count comes first because header labels reach only columns that already exist. The label
  // order has to match the column numbers fillFirmwareRow writes, such as Board in 0 and Info in
  // 7.
  table->setColumnCount(8);
  table->setHorizontalHeaderLabels(
      {QCoreApplication::translate("DialogFWUpdate", "Board"),
       QCoreApplication::translate("DialogFWUpdate", "BaseModel"),
       QCoreApplication::translate("DialogFWUpdate", "Component"),
       QCoreApplication::translate("DialogFWUpdate", "Installed"),
       QCoreApplication::translate("DialogFWUpdate", "Latest"), QCoreApplication::translate("DialogFWUpdate", "Status"),
       QCoreApplication::translate("DialogFWUpdate", "Result"), QCoreApplication::translate("DialogFWUpdate", "Info")});
}

void setCellText(QTableWidget* table, int row, int column, const QString& text) {
  // An existing item is reused; a new one becomes the property of the table, so nobody here
  // deletes it.
  if (QTableWidgetItem* item = table->item(row, column)) {
    item->setText(text);
    return;
  }
  table->setItem(row, column, new QTableWidgetItem(text));
}

bool fillFirmwareRow(QTableWidget* table, int row, const exq::DeviceItem& board,
                     const exq::BoardFirmwareStatus& listing, const RowLook& look) {
  std::string installed, latest, fileName;
  exq::parseFirmwareInfo(listing.information, &installed, &latest, &fileName);
  const std::int32_t kind = listing.kind;
  setCellText(table, row, 0, look.boardText);
  // The code is shown as eight hexadecimal digits padded with zeros: 6699 becomes 00001a2b. The
  // unsigned cast keeps a value with the top bit set at eight digits too.
  setCellText(table, row, 1,
              QStringLiteral("%1").arg(static_cast<std::uint32_t>(board.getHexCode()), 8, 16, QLatin1Char('0')));
  setCellText(table, row, 2, componentName(kind));
  setCellText(table, row, 3, installed.empty() ? look.missingInstalled : QString::fromStdString(installed));
  setCellText(table, row, 4,
              latest.empty() ? QCoreApplication::translate("DialogFWUpdate", "NA") : QString::fromStdString(latest));
  // The status stays Unknown unless both versions are present, as there is nothing to compare
  // otherwise.
  QString status = unknownText();
  if (!installed.empty() && !latest.empty()) {
    std::string compared;
    if (!vema2explorer::compareVersions(latest, installed, compared)) return false;
    status = QCoreApplication::translate("DialogFWUpdate", compared.c_str());
  }
  setCellText(table, row, kStatusColumn, status);
  setCellText(table, row, kResultColumn, QString());
  setCellText(table, row, 7, look.showFileName ? QString::fromStdString(fileName) : QString());
  return true;
}

void QueuedFirmwareView::setCell(int row, int column, const QString& text) {
  // The lambda holds the table pointer and a copy of the text, not this: the view is a local of
  // the dialog's run and may be gone when the queued call is delivered.
  QTableWidget* table = table_;
  QMetaObject::invokeMethod(
      table, [table, row, column, text] { setCellText(table, row, column, text); }, Qt::QueuedConnection);
}

void QueuedFirmwareView::resizeColumns() {
  // Posted to the same receiver as the cell texts, so it measures the columns after the texts
  // queued before it are in place.
  QMetaObject::invokeMethod(table_, "resizeColumnsToContents", Qt::QueuedConnection);
}

void QueuedFirmwareView::showProgress() { busy_->showProgBar(); }

void QueuedFirmwareView::hideProgress() { busy_->hideProgBar(); }

void QueuedFirmwareView::beginStep(int seconds, const QString& text) {
  // Unlike the table calls, this goes straight to busy_ in the caller's thread.
  busy_->initProg(0, 0, seconds, text);
  busy_->startT();
}

void QueuedFirmwareView::endStep() { busy_->stopT(); }

}  // namespace firmware_update
