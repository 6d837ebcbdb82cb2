// What the two firmware update dialogs share on the GUI side: their
// pictures, the table of listed components and its row filling, and the
// queued view through which a run's worker reaches the table and the busy
// dialog.
#pragma once
#include <QString>
#include <cstdint>

#include "dialogs/firmware_update_run.h"

class ProgressAnimation;
class QTableWidget;

namespace firmware_update {

// The dialogs' pictures, once per program.
void registerFirmwareResources();

// The eight headers.
void setFirmwareHeaders(QTableWidget* table);

struct RowLook {
  // Column 0.
  QString boardText;
  // Column 3 when the listing has no installed version.
  QString missingInstalled;
  // Column 7 holds the listing's file name.
  bool showFileName = false;
};

// Fills table row `row` from the board's listing text: columns 0 to 4,
// then the version comparison, the Result column and the Info column.
// False, with only columns 0 to 4 filled, when both versions are present
// but are no hexadecimal numbers: the board's listing ends there.
bool fillFirmwareRow(QTableWidget* table, int row, const exq::DeviceItem& board,
                     const exq::BoardFirmwareStatus& listing, const RowLook& look);

// Every call a queued call into the GUI thread, in the order of the calls.
class QueuedFirmwareView : public FirmwareRunView {
 public:
  QueuedFirmwareView(QTableWidget* table, ProgressAnimation* busy) : table_(table), busy_(busy) {}
  void setCell(int row, int column, const QString& text) override;
  void resizeColumns() override;
  void showProgress() override;
  void hideProgress() override;
  void beginStep(int seconds, const QString& text) override;
  void endStep() override;

 private:
  QTableWidget* table_;
  ProgressAnimation* busy_;
};

// Puts the text into the cell, making its item where there is none.
void setCellText(QTableWidget* table, int row, int column, const QString& text);

}  // namespace firmware_update
