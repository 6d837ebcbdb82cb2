// The dialog watcher, the progress face and the recording model of the
// firmware and enclosure dialog tests.
#include "maintenance_test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cerrno>

namespace maintenance_test {

std::atomic<bool> refuseThreads{false};

}  // namespace maintenance_test

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  if (maintenance_test::refuseThreads.load()) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, start, argument);
}

namespace maintenance_test {
namespace {

bool isMessageDialog(const QString& name) {
  return name == "DialogNotification" || name == "DialogDecisionYesNo" || name == "DialogErrorInfo" ||
         name == "DialogDecision";
}

}  // namespace

QPushButton* button(QWidget& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }

void showAndWait(QDialog& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

void click(QWidget& dialog, const char* name) {
  QPushButton* b = button(dialog, name);
  ASSERT_TRUE(b) << name;
  ASSERT_TRUE(b->isEnabled()) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

QString cell(QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString("<none>");
}

QStringList column(QTableWidget* table, int index) {
  QStringList texts;
  for (int row = 0; row < table->rowCount(); ++row) texts << cell(table, row, index);
  return texts;
}

QStringList headers(QTableWidget* table) {
  QStringList texts;
  for (int i = 0; i < table->columnCount(); ++i) texts << table->horizontalHeaderItem(i)->text();
  return texts;
}

QStringList comboTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; box && i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

QComboBox* tableCombo(QDialog& dialog, int column) {
  return qobject_cast<QComboBox*>(dialog.findChild<QTableWidget*>("m_Tbl_Enclosure")->cellWidget(0, column));
}

std::string joined(const QStringList& texts) { return texts.join(" // ").toStdString(); }

ModalWatcher::ModalWatcher(std::deque<const char*> answers) : answers_(std::move(answers)) {
  qApp->installEventFilter(this);
}

ModalWatcher::~ModalWatcher() { qApp->removeEventFilter(this); }

bool ModalWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (!dialog || !dialog->isWindow()) return false;
  SeenDialog seen{dialog->objectName(), dialog->windowTitle(), QString()};
  if (auto* text = dialog->findChild<QLabel*>("m_Text")) seen.text = text->text();
  seen_.push_back(seen);
  if (isMessageDialog(seen.objectName)) {
    const char* answer = "m_Btn_OK";
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    QPointer<QDialog> target(dialog);
    QTimer::singleShot(0, dialog, [target, answer] {
      if (!target) return;
      auto* button = target->findChild<QPushButton*>(answer);
      if (button)
        QTest::mouseClick(button, Qt::LeftButton);
      else
        target->done(-1);
    });
  }
  return false;
}

std::vector<SeenDialog> ModalWatcher::seen(const QString& objectName) const {
  std::vector<SeenDialog> found;
  for (const SeenDialog& dialog : seen_)
    if (dialog.objectName == objectName) found.push_back(dialog);
  return found;
}

QStringList ModalWatcher::messages() const {
  QStringList found;
  for (const SeenDialog& dialog : seen_)
    if (isMessageDialog(dialog.objectName)) found << dialog.title + "|" + dialog.text;
  return found;
}

ProgressFace progressFace() {
  ProgressFace face;
  const auto read = [&face] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != "DialogInProgress" || !window->isVisible()) continue;
      face.found = true;
      face.pictureShown = window->findChild<QLabel*>("m_Pic")->isVisible();
      auto* bar = window->findChild<QProgressBar*>("m_ProgBar");
      face.barShown = bar->isVisible();
      face.maximum = bar->maximum();
      face.value = bar->value();
      face.text = window->findChild<QLabel*>("m_ProgText")->text();
    }
  };
  if (QThread::currentThread() == qApp->thread())
    read();
  else
    QMetaObject::invokeMethod(qApp, read, Qt::BlockingQueuedConnection);
  return face;
}

std::string listingText(const std::string& installed, const std::string& latest, const std::string& fileName,
                        const std::string& seconds) {
  std::string text = "<Firmware>";
  const std::pair<const char*, const std::string*> fields[] = {{"InstalledVersion", &installed},
                                                               {"LatestVersion", &latest},
                                                               {"FileName", &fileName},
                                                               {"EstimatedUpdateTime", &seconds}};
  for (const auto& [name, value] : fields)
    if (!value->empty()) text += std::string("<") + name + ">" + *value + "</" + name + ">";
  return text + "</Firmware>";
}

std::shared_ptr<exq::DeviceItem> makeBoard(const std::string& name, std::int32_t baseModel,
                                           const std::vector<std::pair<std::int32_t, std::string>>& listings) {
  auto board = std::make_shared<exq::DeviceItem>();
  board->setText(name);
  board->setHexCode(baseModel);
  std::vector<exq::BoardFirmwareStatus> status;
  for (const auto& [kind, text] : listings) status.push_back({kind, 0, "", text});
  board->setKeyedTexts(status);
  return board;
}

std::shared_ptr<exq::EnclosureItem> makeEnclosure(std::int32_t branch,
                                                  const std::vector<std::shared_ptr<exq::DeviceItem>>& boards,
                                                  exq::SystemTreeItemPtr& root) {
  auto top = std::make_shared<exq::RootItem>();
  top->setBranch(branch);
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  top->appendChild(enclosure);
  for (const auto& board : boards) enclosure->appendChild(board);
  root = top;
  return enclosure;
}

std::int32_t FirmwareRecordingModel::record(const char* kind, const exq::SystemTreeItemPtr& item,
                                            const std::string& value) {
  const std::string name = item ? item->getFirstText() : std::string("none");
  const ProgressFace face = progressFace();
  if (duringRequest) duringRequest();
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::string(kind) + " " + name + " " + value);
  faces_.push_back(face);
  const auto found = results.find(std::string(kind) + " " + name);
  return found == results.end() ? 0 : found->second;
}

std::vector<std::string> FirmwareRecordingModel::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<ProgressFace> FirmwareRecordingModel::faces() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faces_;
}

}  // namespace maintenance_test
