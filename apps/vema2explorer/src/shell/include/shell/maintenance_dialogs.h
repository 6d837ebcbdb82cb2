// The maintenance dialogs the window's exec slots open, and its report and
// help dialogs: each operation runs one dialog modally over the given
// parent and destroys it when it returns, or asks one confirmation before a
// node request. The helper keeps no
// state; the system model is borrowed for the call. GUI thread only. The
// window holds one (replaceable, so that a test can record what the window
// asks of its dialogs).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exq/korva_cfg_handler.h"
#include "exq/listing_readers.h"
#include "exq/system_tree_item.h"
#include "report/system_report_row.h"

class QWidget;

namespace exq {
class IfSystemModel;
}

class MaintenanceDialogs {
 public:
  virtual ~MaintenanceDialogs() = default;

  // What an EEPROM entry answers for an item that is no board.
  static constexpr std::int32_t kInvalidItem = 4002;

  // The EEPROM entries of the item's board: 1 cancelled, 0 stored, else the
  // code of the failed step; an item that is no board is told so and
  // answers kInvalidItem.
  virtual std::int32_t editBaseEeprom(QWidget* parent, exq::IfSystemModel& model,
                                      const exq::SystemTreeItemPtr& item) const;
  virtual std::int32_t editConEeprom(QWidget* parent, exq::IfSystemModel& model,
                                     const exq::SystemTreeItemPtr& item) const;
  virtual std::int32_t editPeripheralEeprom(QWidget* parent, exq::IfSystemModel& model,
                                            const exq::SystemTreeItemPtr& item) const;
  // 0 written to an enclosure of the local system, 1 to one of a remote
  // node, 2 nothing written; the standard enclosure and an item that is no
  // enclosure are told that they cannot be written (2).
  virtual int editEnclosureData(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item) const;
  virtual int editDateTime(QWidget* parent, exq::IfSystemModel& model) const;
  virtual void runFirmwareUpdate(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item) const;
  virtual void runFirmwareUpdatePro(QWidget* parent, exq::IfSystemModel& model,
                                    const exq::SystemTreeItemPtr& item) const;
  virtual void runSelfTest(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item,
                           bool factoryTest) const;
  // Whether the node took new network settings.
  virtual bool editIpSettings(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item) const;
  // The name the user left in the dialog (`current` when unchanged).
  virtual std::string askNodeName(QWidget* parent, const std::string& current) const;
  // After the user's confirmation; true when the node accepted. A refusal
  // is shown with the code's name.
  virtual bool restartSystem(QWidget* parent, exq::IfSystemModel& model) const;
  virtual bool restartServer(QWidget* parent, exq::IfSystemModel& model) const;
  // The node options: the chosen action's code (CNetActionsDialog's, 0 when
  // none was chosen).
  virtual int chooseNodeAction(QWidget* parent, exq::IfSystemModel& model) const;
  // The channel modules of a demo board; `changed` runs whenever the
  // dialog applied a module.
  virtual void editChannelModules(QWidget* parent, const exq::SystemTreeItemPtr& item,
                                  const std::function<void()>& changed) const;

  // ---- Reports and help dialogs ----
  // The overview records of one system (1 local, 2 demo, 3 remote; what
  // the overview's own save writes), in the extended form (more columns,
  // twice as wide) or the short one, centred over the parent.
  virtual void showSystemOverview(QWidget* parent, exq::IfSystemModel& model, std::int32_t branch,
                                  const std::vector<SystemReportRow>& rows, bool extended) const;
  // What the logging dialog shows when it closes (it cannot be cancelled):
  // the pending values with the entered size in bytes as the command log's
  // size, and whether the user changed that size.
  struct LoggingChoice {
    exq::LoggerSettings values;
    bool sizeChanged = false;
  };
  // The choices offered are the model's, the values shown the pending
  // ones; `collect` runs whenever the user asks for the report package.
  virtual LoggingChoice editLogging(QWidget* parent, const exq::LoggerSettings& model,
                                    const exq::LoggerSettings& pending, const std::function<void()>& collect) const;
  virtual void showVersions(QWidget* parent, const std::vector<exq::SystemVersionEntry>& versions) const;
  // ---- Demo property editors ----
  // The demo context menu's editors of one property item. A data file
  // chosen in Qt's own open-file dialog (starting at the item's file) that
  // differs from the item's text becomes its text; a cancelled dialog
  // leaves the item as it was.
  virtual void selectCanDataFile(QWidget* parent, const exq::SystemTreeItemPtr& item) const;
  virtual void selectNmeaDataFile(QWidget* parent, const exq::SystemTreeItemPtr& item) const;
  // The item's texts become the model name, unless its first text is it.
  virtual void setConnectorBlock(const exq::SystemTreeItemPtr& item, const std::string& model) const;
  virtual void clearItemTexts(const exq::SystemTreeItemPtr& item) const;
};
