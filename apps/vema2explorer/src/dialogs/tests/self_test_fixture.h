// What the hardware tools dialog's tests share: the rows and buttons as a
// user sees them, a wait for a modal box the dialog opens from within a
// click, and a system model whose maintenance answers the test sets for
// what the simulated boards never answer (other board names, documents
// with other channels, reset codes, requests watched for overlap).
#pragma once
#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/self_test_dialog.h"
#include "exq/system_model.h"

namespace self_test {

inline QTreeView* resultTree(QWidget& dialog) { return dialog.findChild<QTreeView*>("m_Tree_Results"); }

// The top-level rows' texts, in order.
inline QStringList rowTexts(QWidget& dialog) {
  QAbstractItemModel* model = resultTree(dialog)->model();
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, 0).data().toString();
  return texts;
}

// The texts of one top-level row's child rows.
inline QStringList childTexts(QWidget& dialog, int row) {
  QAbstractItemModel* model = resultTree(dialog)->model();
  const QModelIndex parent = model->index(row, 0);
  QStringList texts;
  for (int child = 0; child < model->rowCount(parent); ++child)
    texts << model->index(child, 0, parent).data().toString();
  return texts;
}

inline QPushButton* button(QWidget& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }

// While it lives, runs `act` once on the first modal widget of type T that
// becomes active (polled on the GUI thread, so also within a nested modal
// run of a click); seen() tells whether it came.
template <typename T>
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(T*)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!widget) return;
      poll_.stop();
      seen_ = true;
      act_(widget);
    });
    poll_.start(20);
  }
  bool seen() const { return seen_; }

 private:
  std::function<void(T*)> act_;
  QTimer poll_;
  bool seen_ = false;
};

// A system model that is never started: without a node each of its own
// operations answers 5000. The maintenance requests it is given answers for
// are recorded, "<operation> <board>[ <test>]", and checked for overlap.
class AnsweringModel : public exq::SystemModel {
 public:
  AnsweringModel() : SystemModel(false) {}

  // Result documents by board; resets' codes by board.
  std::map<std::int32_t, std::string> documents;
  std::map<std::int32_t, std::int32_t> resetCodes;
  std::string configFolder = "/results";
  // Every request throws, as a model that ran out of memory would.
  bool requestsThrow = false;

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool overlapped() const { return overlapped_; }

  std::int32_t hardwareCheck(std::int32_t board, std::string test) override {
    return request("hardwareCheck " + std::to_string(board) + " " + test);
  }
  std::int32_t amplifierOffset(std::int32_t board) override {
    return request("amplifierOffset " + std::to_string(board));
  }
  std::int32_t selfjustage(std::int32_t board) override { return request("selfjustage " + std::to_string(board)); }
  std::int32_t threeWireLineResistance(std::int32_t board) override {
    return request("threeWireLineResistance " + std::to_string(board));
  }
  std::int32_t resetSelfCal(std::int32_t board) override { return request("resetSelfCal " + std::to_string(board)); }
  std::int32_t resetSelfCalAll(std::int32_t count) override {
    return request("resetSelfCalAll " + std::to_string(count));
  }
  std::int32_t getResetSelfCalResult(std::int32_t board) override {
    const auto code = resetCodes.find(board);
    return code == resetCodes.end() ? 0 : code->second;
  }
  std::int32_t getHardwareCheckResult(std::int32_t board, std::string& text) override { return document(board, text); }
  std::int32_t getAiHardwareCheckResult(std::int32_t board, std::string& text) override {
    return document(board, text);
  }
  std::int32_t getAmplifierOffsetResult(std::int32_t board, std::string& text) override {
    return document(board, text);
  }
  std::int32_t getSelfjustageResult(std::int32_t board, std::string& text) override { return document(board, text); }
  std::int32_t getThreeWireLineResistanceResult(std::int32_t board, std::string& text) override {
    return document(board, text);
  }
  std::string getConfigFolder() override { return configFolder; }

 private:
  std::int32_t request(const std::string& call) {
    if (requestsThrow) throw std::runtime_error(call);
    if (inFlight_.fetch_add(1) != 0) overlapped_ = true;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    // Long enough for a second request sent beside it to be seen.
    QThread::msleep(5);
    inFlight_.fetch_sub(1);
    return 0;
  }
  std::int32_t document(std::int32_t board, std::string& text) {
    const auto found = documents.find(board);
    text = found == documents.end() ? std::string() : found->second;
    return 0;
  }

  mutable std::mutex mutex_;  // guards calls_
  std::vector<std::string> calls_;
  std::atomic<int> inFlight_{0};
  std::atomic<bool> overlapped_{false};
};

// A board item as the tree builder makes one, below `parent` when given.
inline std::shared_ptr<exq::DeviceItem> boardItem(std::int32_t board, std::int32_t slot, const std::string& name,
                                                  const std::string& serial = "",
                                                  const exq::SystemTreeItemPtr& parent = nullptr) {
  auto item = std::make_shared<exq::DeviceItem>(exq::item_type::kBoard);
  item->setBoardId(board);
  item->setSlot(slot);
  item->setTexts({name});
  item->setSerialNumber(serial);
  if (parent) parent->appendChild(item);
  return item;
}

}  // namespace self_test
