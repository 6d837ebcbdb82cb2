// What the GUI thread does when a loaded demo file replaces a large demo
// system: the new rows, made beforehand as the load's worker makes them,
// put in place in the tree model under its view (the view opened to the
// enclosures, its events handled), the rows they replace let go of on a
// thread of their own. The baseline is the same step with the replaced rows
// and the items only they held torn down on the GUI thread, as the window
// did before. The system is 8 enclosures of 16 boards, each board with 16
// channels of 20 property rows (some 44 000 rows, as a 128-board system of
// the simulated library); the widgets on the offscreen platform.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTreeView>
#include <memory>
#include <string>

#include "exq/system_model.h"
#include "exq/system_tree_item.h"
#include "korva_test/bench_threads.h"
#include "views/tree_icons.h"
#include "views/tree_view_model.h"

namespace {

constexpr int kEnclosures = 8;
constexpr int kBoardsEach = 16;
constexpr int kChannels = 16;
constexpr int kProperties = 20;

void fillBranch(const exq::SystemTreeItemPtr& root, const std::string& prefix) {
  for (int e = 0; e < kEnclosures; ++e) {
    auto enclosure = std::make_shared<exq::EnclosureItem>();
    enclosure->setEncId(e);
    enclosure->addText(prefix + " enclosure " + std::to_string(e));
    root->appendChild(enclosure);
    for (int s = 0; s < kBoardsEach; ++s) {
      auto board = std::make_shared<exq::DeviceItem>();
      board->setSlot(s + 2);
      board->addText(prefix + " board " + std::to_string(e) + "/" + std::to_string(s));
      enclosure->appendChild(board);
      for (int c = 0; c < kChannels; ++c) {
        auto channel = std::make_shared<exq::InfoItem>(5);
        channel->setName("Channel " + std::to_string(c));
        board->appendChild(channel);
        for (int p = 0; p < kProperties; ++p) {
          auto property = std::make_shared<exq::InfoItem>(7);
          property->setName("Property " + std::to_string(p));
          property->addText(std::to_string(p * 1000 + c));
          channel->appendChild(property);
        }
      }
    }
  }
}

QApplication& application() {
  static int argc = 1;
  static char name[] = "exq_views_tree_rows_bench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

// The demo tree's model under its view, and rows of a demo system made as
// the load's worker makes them: the system model has let go of the items,
// only the rows hold them.
class DemoTree {
 public:
  DemoTree() : demo_(std::static_pointer_cast<exq::RootItem>(system_->getRootItem(exq::BRANCH_SIMULATION))) {
    getTreeIcon(TREE_ICON_SYSTEM);
    view_.setUniformRowHeights(true);
    view_.setModel(&model_);
    view_.resize(400, 600);
    view_.show();
  }
  std::unique_ptr<TreeModelEntry> rows(const std::string& prefix) {
    demo_->reset();
    fillBranch(demo_, prefix);
    std::unique_ptr<TreeModelEntry> made = CTreeViewModel::prepareBranch(system_, exq::BRANCH_SIMULATION);
    demo_->reset();
    return made;
  }
  void install(std::unique_ptr<TreeModelEntry> rows) {
    model_.installBranch(std::move(rows));
    view_.expandToDepth(1);
    QApplication::processEvents();
  }

 private:
  std::shared_ptr<exq::SystemModel> system_ = std::make_shared<exq::SystemModel>(false);
  std::shared_ptr<exq::RootItem> demo_;
  CTreeViewModel model_;
  QTreeView view_;
};

// Argument 1: the replaced rows end here (the baseline).
void BM_ReplaceTheRowsOfALargeDemoSystem(benchmark::State& state) {
  application();
  korva_test::SecondThread second;
  DemoTree tree;
  tree.install(tree.rows("first"));
  const bool endHere = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TreeModelEntry> next = tree.rows("next");
    // The baseline's rows to end here, as large as those replaced.
    std::unique_ptr<TreeModelEntry> replaced = endHere ? tree.rows("replaced") : nullptr;
    state.ResumeTiming();
    tree.install(std::move(next));
    replaced.reset();
  }
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_ReplaceTheRowsOfALargeDemoSystem)
    ->ArgName("replaced_rows_end_on_the_gui_thread")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
