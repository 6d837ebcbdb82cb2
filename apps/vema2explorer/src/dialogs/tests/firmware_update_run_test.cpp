// An enclosure's update run on its own worker thread, as the dialog runs
// it: the view's calls are taken up by the starting thread while the
// worker runs (as the GUI thread takes up queued calls), and the rows'
// results, the retry flag and the outcome are read only after the join.
// Runs under ThreadSanitizer, which the Qt dialogs cannot (Debian's Qt is
// not instrumented): the run touches no Qt object shared between threads.
#include "dialogs/firmware_update_run.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "exq/system_model.h"

namespace {

using firmware_update::FirmwareRow;

// The view's calls, one line each, handed to the other thread.
class HandedView : public firmware_update::FirmwareRunView {
 public:
  void setCell(int row, int column, const QString& text) override {
    post("cell " + std::to_string(row) + "," + std::to_string(column) + " " + text.toStdString());
  }
  void resizeColumns() override { post("resize"); }
  void showProgress() override { post("show"); }
  void hideProgress() override { post("hide"); }
  void beginStep(int seconds, const QString& text) override {
    post("step " + std::to_string(seconds) + " " + text.toStdString());
  }
  void endStep() override { post("end"); }
  void finish() { post(""); }
  // The next line, waiting for it; empty once the run has finished.
  std::string take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !lines_.empty(); });
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }

 private:
  void post(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
    ready_.notify_one();
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
};

// Answers by the board's name; the worker is its only caller.
class AnsweringModel : public exq::SystemModel {
 public:
  AnsweringModel() : SystemModel(false) {}
  std::int32_t baseFirmwareUpdate(const exq::SystemTreeItemPtr& item, std::string request) override {
    requests.push_back("base " + item->getFirstText() + " " + request);
    return item->getFirstText() == "B2" ? 260003 : 0;
  }
  std::int32_t firmwareUpdate(const exq::SystemTreeItemPtr& item, std::string request) override {
    requests.push_back("mcu " + item->getFirstText() + " " + request);
    return 0;
  }
  std::vector<std::string> requests;
};

std::shared_ptr<exq::DeviceItem> board(const std::string& name, const std::string& installed) {
  auto item = std::make_shared<exq::DeviceItem>();
  item->setText(name);
  const std::string base = "<Firmware><InstalledVersion>" + installed +
                           "</InstalledVersion><LatestVersion>0010</LatestVersion>"
                           "<EstimatedUpdateTime>7.5</EstimatedUpdateTime></Firmware>";
  item->setKeyedTexts({{0, 0, "", base},
                       {1, 0, "",
                        "<Firmware><InstalledVersion>3</InstalledVersion>"
                        "<LatestVersion>4</LatestVersion></Firmware>"}});
  return item;
}

TEST(FirmwareUpdateRun, AnEnclosureRunOnItsWorker) {
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  const auto b1 = board("B1", "0010");
  const auto b2 = board("B2", "0001");
  enclosure->appendChild(b1);
  enclosure->appendChild(b2);
  std::vector<FirmwareRow> rows = {{b1, 0, 0}, {b1, 1, 0}, {b2, 0, 0}, {b2, 1, 0}};
  AnsweringModel model;
  HandedView view;
  bool retryEnabled = false;
  std::int32_t outcome = 0;
  std::thread worker([&] {
    outcome = firmware_update::runFirmwareUpdate(model, view, enclosure, rows, false, retryEnabled);
    view.finish();
  });
  std::vector<std::string> lines;
  for (std::string line = view.take(); !line.empty(); line = view.take()) lines.push_back(line);
  worker.join();

  EXPECT_EQ(outcome, firmware_update::kFailed);
  EXPECT_TRUE(retryEnabled);
  EXPECT_EQ(rows[0].lastResult, firmware_update::kSkipped);
  EXPECT_EQ(rows[1].lastResult, firmware_update::kUpdated);
  EXPECT_EQ(rows[2].lastResult, firmware_update::kFailed);
  EXPECT_EQ(rows[3].lastResult, firmware_update::kUpdated);
  EXPECT_EQ(model.requests, (std::vector<std::string>{"mcu B1 ", "base B2 ", "mcu B2 "}));
  const std::vector<std::string> expected = {"show",
                                             "step 7 Updating Board 1 'Base' (about 7 sec)",
                                             "cell 0,5 Skipped",
                                             "end",
                                             "step 213 Updating Board 1 'MCU' (about 213 sec)",
                                             "cell 1,5 Updating...",
                                             "cell 1,5 OK",
                                             "cell 1,6 ",
                                             "resize",
                                             "end",
                                             "step 7 Updating Board 2 'Base' (about 7 sec)",
                                             "cell 2,5 Updating...",
                                             "cell 2,5 Error!",
                                             "cell 2,6 Accessing firmware file failed.",
                                             "resize",
                                             "end",
                                             "step 213 Updating Board 2 'MCU' (about 213 sec)",
                                             "cell 3,5 Updating...",
                                             "cell 3,5 OK",
                                             "cell 3,6 ",
                                             "resize",
                                             "end",
                                             "hide"};
  EXPECT_EQ(lines, expected);

  // The retry visits the failed row only, on a new worker.
  lines.clear();
  std::thread retry([&] {
    outcome = firmware_update::runFirmwareUpdate(model, view, enclosure, rows, true, retryEnabled);
    view.finish();
  });
  for (std::string line = view.take(); !line.empty(); line = view.take()) lines.push_back(line);
  retry.join();
  EXPECT_EQ(model.requests.back(), "base B2 ");
  EXPECT_EQ(model.requests.size(), 4u);
  EXPECT_EQ(lines.at(1), "step 7 Updating Board 2 'Base' (about 7 sec)");
  EXPECT_EQ(outcome, firmware_update::kFailed);
}

}  // namespace
