// The worker side of the two firmware update dialogs: which listed
// components a run visits, the request each makes, the row texts and
// progress steps it reports and the outcome it ends with. It touches no
// widget: everything it shows goes through a FirmwareRunView, which the
// dialogs implement with queued calls into the GUI thread.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "exq/system_tree_item.h"
#include "vmpxi_api_codes.h"

namespace exq {
class IfSystemModel;
}

namespace firmware_update {

// The outcomes of a component and of a run.
inline constexpr std::int32_t kUpdated = 3000;
inline constexpr std::int32_t kSkipped = 3001;
inline constexpr std::int32_t kFailed = 3002;

// The estimate of a listing that gives none.
inline constexpr std::int32_t kDefaultSeconds = 213;

// Table columns the run writes.
inline constexpr int kStatusColumn = 5;
inline constexpr int kResultColumn = 6;

// What a run shows, in the order it issues it; called on the worker.
class FirmwareRunView {
 public:
  virtual ~FirmwareRunView() = default;
  virtual void setCell(int row, int column, const QString& text) = 0;
  virtual void resizeColumns() = 0;
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
  // The bar from 0 to `seconds` with its text, and its one-second tick.
  virtual void beginStep(int seconds, const QString& text) = 0;
  virtual void endStep() = 0;
};

// A table row of the enclosure-or-board dialog.
struct FirmwareRow {
  exq::SystemTreeItemPtr board;
  std::int32_t kind = 0;
  // 0 until the row was first updated, then its last outcome.
  std::int32_t lastResult = 0;
};

// "Base", "MCU" or empty.
QString componentName(std::int32_t kind);
// The item types whose firmware is listed: boards, controllers and slots
// holding one.
bool isBoardType(std::int32_t type);
// Depth first, the item itself first.
std::vector<exq::SystemTreeItemPtr> walkSubtree(const exq::SystemTreeItemPtr& item);

// Updates one listed component (the board's listing text of that kind) in
// table row `row`: kUpdated, kSkipped or kFailed.
std::int32_t updateComponent(exq::IfSystemModel& model, FirmwareRunView& view, const FirmwareRow& row, int rowIndex);

// The whole run over the rows of the dialog opened on `item`: one board
// updates all its rows, an enclosure those the retry flag leaves. Writes
// the rows' last results (enclosure runs) and `retryEnabled`; the caller
// reads them only once the worker has ended.
std::int32_t runFirmwareUpdate(exq::IfSystemModel& model, FirmwareRunView& view, const exq::SystemTreeItemPtr& item,
                               std::vector<FirmwareRow>& rows, bool retry, bool& retryEnabled);

// What a run of the single-file dialog reports: the device library's
// result of the one request, or kNoRequest when none could be made (a file
// that is neither base nor microcontroller firmware, an item that is no
// device item).
inline constexpr std::int32_t kNoRequest = ERR_INTERNAL_EXCEPTION;
// The firmware kind of a file by its extension ("rpd" base, "bin"
// microcontroller, case as written); -1 for any other.
std::int32_t firmwareKindOfFile(const std::string& path);
std::int32_t runFirmwareFileUpdate(exq::IfSystemModel& model, FirmwareRunView& view, const exq::SystemTreeItemPtr& item,
                                   const std::string& path);

}  // namespace firmware_update
