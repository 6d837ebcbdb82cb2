// The firmware update runs: the rows they visit, the requests they make
// and the outcome they report.
#include "dialogs/firmware_update_run.h"

#include <QCoreApplication>

#include "exq/listing_readers.h"
#include "exq/system_model.h"
#include "support/status_texts.h"

namespace firmware_update {
namespace {

// Drives firmware updates through the system model and reports progress through a FirmwareRunView,
// without touching a widget itself. runFirmwareUpdate goes through the listings of one board or
// the rows of an enclosure and hands them to updateComponent, which compares versions and sends a
// request only where they differ. runFirmwareFileUpdate skips that comparison and sends one file
// to one board. The dialogs call both from a worker thread, so the rows and the retry flag passed
// by reference are written there and read by the dialog after the run.
constexpr const char* kContext = "DialogFWUpdate";
constexpr const char* kProContext = "DialogFWUpdatePro";

QString text(const char* source) { return QCoreApplication::translate(kContext, source); }

QString firmwareMessage(std::int32_t result) {
  return QString::fromStdString(vema2explorer::getFirmwareMessage(vema2explorer::mapFirmwareUpdateResult(result)));
}

std::int32_t seconds(const exq::DeviceItem& board, std::int32_t kind) {
  return vema2explorer::getEstimatedUpdateTime(board.getKeyedText(kind));
}

// The value is a version or an empty string when updateComponent asks, and a file path when
// runFirmwareFileUpdate does; the same model calls take both.
std::int32_t request(exq::IfSystemModel& model, const exq::SystemTreeItemPtr& board, std::int32_t kind,
                     const std::string& value) {
  if (kind == 0) return model.baseFirmwareUpdate(board, value);
  if (kind == 1) return model.firmwareUpdate(board, value);
  return 0;
}

// kFailed over kUpdated over kSkipped; a run that touched nothing skipped.
struct Outcome {
  bool failed = false;
  bool updated = false;
  // The flags only go from false to true, so the order of results does not matter: updated,
  // failed, skipped gives kFailed.
  void add(std::int32_t result) {
    failed = failed || result == kFailed;
    updated = updated || result == kUpdated;
  }
  std::int32_t code() const { return failed ? kFailed : updated ? kUpdated : kSkipped; }
};

}  // namespace

QString componentName(std::int32_t kind) {
  if (kind == 0) return QStringLiteral("Base");
  if (kind == 1) return QStringLiteral("MCU");
  return QString();
}

// Decides both which tree items the dialogs list and whether runFirmwareUpdate treats its target
// as a single board.
bool isBoardType(std::int32_t type) {
  return type == exq::item_type::kBoard || type == 6 || type == exq::item_type::kController;
}

// Lists the item and its descendants, parents first and siblings in order, using a stack instead
// of recursion. A null item gives an empty list.
std::vector<exq::SystemTreeItemPtr> walkSubtree(const exq::SystemTreeItemPtr& item) {
  std::vector<exq::SystemTreeItemPtr> order;
  if (!item) return order;
  std::vector<exq::SystemTreeItemPtr> open{item};
  while (!open.empty()) {
    exq::SystemTreeItemPtr next = open.back();
    open.pop_back();
    order.push_back(next);
    const auto& children = next->getChildren();
    // Children go on in reverse so that the first one is popped next. With A holding B and C, and
    // B holding D, the order is A, B, D, C.
    open.insert(open.end(), children.rbegin(), children.rend());
  }
  return order;
}

// Reads the versions again from the board's listing, not from the table. Installed 0x10 with
// latest 0x12 requests with an empty value; installed 0x12 with latest 0x10 requests with the
// latest version's text. An item that is no device leaves both texts empty and ends as skipped.
std::int32_t updateComponent(exq::IfSystemModel& model, FirmwareRunView& view, const FirmwareRow& row, int rowIndex) {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(row.board);
  std::string installed, latest;
  if (board) exq::parseFirmwareInfo(board->getKeyedText(row.kind), &installed, &latest, nullptr);
  std::uint32_t installedValue = 0;
  std::uint32_t latestValue = 0;
  // The order matters: both numbers must have been read before they are compared. Comparing
  // numbers rather than texts keeps a different spelling of the same version from causing an
  // update.
  if (installed.empty() || latest.empty() || !vema2explorer::readHexVersion(installed, installedValue) ||
      !vema2explorer::readHexVersion(latest, latestValue) || installedValue == latestValue) {
    view.setCell(rowIndex, kStatusColumn, text("Skipped"));
    return kSkipped;
  }
  // A newer firmware than the listed one is replaced by the listed one,
  // which only the explicit version asks for.
  const std::string value = installedValue < latestValue ? std::string() : latest;
  view.setCell(rowIndex, kStatusColumn, text("Updating..."));
  const std::int32_t result = request(model, row.board, row.kind, value);
  view.setCell(rowIndex, kStatusColumn, result == 0 ? text("OK") : text("Error!"));
  view.setCell(rowIndex, kResultColumn, firmwareMessage(result));
  view.resizeColumns();
  return result == 0 ? kUpdated : kFailed;
}

std::int32_t runFirmwareUpdate(exq::IfSystemModel& model, FirmwareRunView& view, const exq::SystemTreeItemPtr& item,
                               std::vector<FirmwareRow>& rows, bool retry, bool& retryEnabled) {
  Outcome outcome;
  const std::int32_t type = item ? item->getType() : 0;
  if (isBoardType(type)) {
    if (const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item)) {
      const auto& listings = board->getKeyedTexts();
      // The row count also limits the loop, because a listing with unreadable versions ends the
      // rows early: if the second of three listings fails, one row exists and only k = 0 runs.
      for (std::size_t k = 0; k < listings.size() && k < rows.size(); ++k) {
        const std::int32_t kind = listings[k].kind;
        const std::int32_t estimate = vema2explorer::getEstimatedUpdateTime(listings[k].information);
        view.showProgress();
        view.beginStep(estimate, text("Updating Board '%2' (about %1 sec)").arg(estimate).arg(componentName(kind)));
        outcome.add(updateComponent(model, view, FirmwareRow{item, kind, 0}, static_cast<int>(k)));
        view.endStep();
        view.hideProgress();
      }
    }
  } else if (type == exq::item_type::kEnclosure) {
    view.showProgress();
    int boardNumber = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      FirmwareRow& row = rows[k];
      // Counted before the retry check, so a board keeps its number in a retry. With row kinds 0,
      // 1, 0, 1 and only the last row failed, the retry announces board 2.
      if (row.kind == 0) ++boardNumber;
      if (retry && row.lastResult != kFailed) continue;
      const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(row.board);
      const std::int32_t estimate = board ? seconds(*board, row.kind) : kDefaultSeconds;
      view.beginStep(
          estimate,
          text("Updating Board %1 '%3' (about %2 sec)").arg(boardNumber).arg(estimate).arg(componentName(row.kind)));
      // Kept in the row for the next retry, which visits only rows that hold kFailed.
      row.lastResult = updateComponent(model, view, row, static_cast<int>(k));
      outcome.add(row.lastResult);
      view.endStep();
    }
    view.hideProgress();
  }
  retryEnabled = outcome.failed;
  return outcome.code();
}

// Compares the text after the last dot, case included: fw.v2.rpd gives 0, fw.BIN gives -1. Without
// a dot the whole path is compared.
std::int32_t firmwareKindOfFile(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  if (extension == "rpd") return 0;
  if (extension == "bin") return 1;
  return -1;
}

std::int32_t runFirmwareFileUpdate(exq::IfSystemModel& model, FirmwareRunView& view, const exq::SystemTreeItemPtr& item,
                                   const std::string& path) {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  const std::int32_t kind = firmwareKindOfFile(path);
  // Checked before the progress display appears, so a refused file or item shows no step and
  // reaches no model call.
  if (!board || kind < 0) return kNoRequest;
  const std::int32_t estimate = seconds(*board, kind);
  view.showProgress();
  view.beginStep(estimate, QCoreApplication::translate(
                               kProContext, kind == 0 ? " Updating FPGA on Board 1/1" : " Updating MCU on Board 1/1"));
  const std::int32_t result = request(model, item, kind, path);
  view.endStep();
  view.hideProgress();
  // This is the model's raw result, where 0 means success, not one of the run outcomes; the dialog
  // translates it.
  return result;
}

}  // namespace firmware_update
