// What the tests of the firmware and enclosure dialogs share: a watcher
// that records every dialog a run shows and answers the message dialogs,
// the busy dialog's progress face as a worker sees it, and a system model
// whose firmware operations answer what a test sets and record their calls.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "exq/system_model.h"

class QComboBox;
class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;

namespace maintenance_test {

// The dialog's button of that object name.
QPushButton* button(QWidget& dialog, const char* name);
// Shows the dialog and waits until the X server has mapped it.
void showAndWait(QDialog& dialog);
// A user's click on an enabled button (a disabled one fails the test).
void click(QWidget& dialog, const char* name);
// A table cell's text, "<none>" for a cell without an item.
QString cell(QTableWidget* table, int row, int column);
QStringList column(QTableWidget* table, int index);
QStringList headers(QTableWidget* table);
QStringList comboTexts(QComboBox* box);
// The combo box in that column of the enclosure dialog's table.
QComboBox* tableCombo(QDialog& dialog, int column);
// The texts one after the other, for readable failures.
std::string joined(const QStringList& texts);

// While set, no thread of the program can start (the test program's own
// pthread_create refuses): a run's worker cannot be created.
extern std::atomic<bool> refuseThreads;

struct SeenDialog {
  QString objectName;
  QString title;
  // The message dialogs' and the busy dialog's "m_Text".
  QString text;
};

// From its construction to its end: every dialog window shown, in order;
// each message dialog is answered with the next button of `answers`, else
// "m_Btn_OK".
class ModalWatcher : public QObject {
 public:
  explicit ModalWatcher(std::deque<const char*> answers = {});
  ~ModalWatcher() override;
  const std::vector<SeenDialog>& seen() const { return seen_; }
  // Those of that object name.
  std::vector<SeenDialog> seen(const QString& objectName) const;
  // The message dialogs seen ("title|text" each).
  QStringList messages() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::deque<const char*> answers_;
  std::vector<SeenDialog> seen_;
};

// The busy dialog's progress face at one moment.
struct ProgressFace {
  bool found = false;
  bool pictureShown = false;
  bool barShown = false;
  int maximum = -1;
  int value = -1;
  QString text;
};
// Read on the GUI thread; called from a worker, it waits for the GUI
// thread, so it sees every queued call the worker made before.
ProgressFace progressFace();

// The listing text of one component, in the device library's form; an
// empty value leaves its element out.
std::string listingText(const std::string& installed, const std::string& latest, const std::string& fileName = "fw.rpd",
                        const std::string& seconds = "");

// A device item of the given name, base model and listings (kind, text).
std::shared_ptr<exq::DeviceItem> makeBoard(const std::string& name, std::int32_t baseModel,
                                           const std::vector<std::pair<std::int32_t, std::string>>& listings);
// A root of the branch holding one enclosure holding the boards.
std::shared_ptr<exq::EnclosureItem> makeEnclosure(std::int32_t branch,
                                                  const std::vector<std::shared_ptr<exq::DeviceItem>>& boards,
                                                  exq::SystemTreeItemPtr& root);

// A system model, never started, whose firmware operations answer what a
// test sets. Calls are recorded as "<kind> <board name> <value>" with kind
// "base" or "mcu".
class FirmwareRecordingModel : public exq::SystemModel {
 public:
  FirmwareRecordingModel() : SystemModel(false) {}

  // By "<kind> <board name>"; 0 for a request without an entry.
  std::map<std::string, std::int32_t> results;
  std::vector<std::string> files;
  std::string configFolder = "/nowhere";
  // Run in each request, on the worker, before it answers.
  std::function<void()> duringRequest;

  std::int32_t baseFirmwareUpdate(const exq::SystemTreeItemPtr& item, std::string request) override {
    return record("base", item, request);
  }
  std::int32_t firmwareUpdate(const exq::SystemTreeItemPtr& item, std::string request) override {
    return record("mcu", item, request);
  }
  std::int32_t getFirmwareFiles(std::vector<std::string>& list) override {
    list = files;
    return 0;
  }
  std::string getConfigFolder() override { return configFolder; }

  std::vector<std::string> calls() const;
  // The progress face each request saw, in call order.
  std::vector<ProgressFace> faces() const;

 private:
  std::int32_t record(const char* kind, const exq::SystemTreeItemPtr& item, const std::string& value);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<ProgressFace> faces_;
};

}  // namespace maintenance_test
