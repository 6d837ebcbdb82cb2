// The test result model on hand-made reports: the row texts, the colours
// of the failure words, the status operations, and Qt's own model checks
// through every change.
#include "views/test_view_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>

#include "views_test_support.h"

namespace {

using views_test::rowTexts;

ReportItemPtr line(std::int32_t board, std::int32_t slot, std::int32_t segment, const std::string& name,
                   const std::string& status, std::vector<ReportItemPtr> children = {}) {
  auto item = std::make_shared<ReportItem>();
  item->boardId = board;
  item->itemIndex = slot;
  item->segmentId = segment;
  item->name = name;
  item->result = status;
  item->resultXml = "<Result/>";
  item->children = std::move(children);
  return item;
}

ReportItemPtr report(std::vector<ReportItemPtr> lines) { return line(-1, -1, -1, "root", "", std::move(lines)); }

class TestViewModelTest : public ::testing::Test {
 protected:
  // Two boards with checks below them, and a line of neither slot nor
  // segment.
  void SetUp() override {
    board = line(12, 3, -1, "N", "S", {line(12, -1, -1, "check", " PASSED", {line(12, -1, -1, "value", "1")})});
    segment = line(7, -1, 2, "Seg", "", {line(7, -1, -1, "check", "")});
    plain = line(1, -1, -1, "Plain", "OK");
    ASSERT_TRUE(model.setResults(report({board, segment, plain})));
  }

  ReportItemPtr board, segment, plain;
  CTestViewModel model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(TestViewModelTest, TheRowsOfAReport) {
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Slot    3(12):  N: S", "  check:  PASSED", "    value: 1",
                                                       "Segment 2(7):  Seg", "  check", "Plain: OK"}));
  EXPECT_EQ(static_cast<TestModelEntry*>(model.index(1, 0).internalPointer())->getReport(), segment);
  EXPECT_EQ(model.columnCount(), 1);
  EXPECT_TRUE(model.headerData(0, Qt::Horizontal).toString().isEmpty());
  EXPECT_FALSE(model.index(3, 0).isValid());
  EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).isValid());
  // A new report replaces the rows; slot 0 is a slot, even with a segment.
  ASSERT_TRUE(model.setResults(report({line(4, 0, 5, "Z", " "), nullptr})));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Slot    0(4):  Z:  "}));
  ASSERT_TRUE(model.setResults(nullptr));
  EXPECT_EQ(model.rowCount(), 0);
}

// The name is translated, the status is not.
TEST_F(TestViewModelTest, TheTranslatedName) {
  views_test::DevicesTranslation translation({{"N", "Name"}, {"S", "Status"}});
  ASSERT_TRUE(model.setResults(report({line(12, 3, -1, "N", "S")})));
  EXPECT_EQ(rowTexts(model), std::vector<std::string>{"Slot    3(12):  Name: S"});
}

TEST_F(TestViewModelTest, TheColoursOfTheFailureWords) {
  const std::pair<const char*, QVariant> cases[] = {
      {" HARDWARE FAILURE", QColor(Qt::red)},
      {"TIMEOUT after 2 s", QColor(Qt::red)},
      {"FAILED!!", QColor(Qt::red)},
      {"CALIBRATION ERROR, CONFIG ERROR", QColor(Qt::red)},
      {"CALIBRATION ERROR", QColor(Qt::darkMagenta)},
      {"failed!!", QVariant()},
      {"calibration error", QVariant()},
      {" PASSED", QVariant()},
  };
  for (const auto& [status, colour] : cases) {
    ASSERT_TRUE(model.setResults(report({line(1, 1, -1, "N", status)})));
    EXPECT_EQ(model.index(0, 0).data(Qt::ForegroundRole), colour) << status;
  }
}

TEST_F(TestViewModelTest, AStatusForEveryBoard) {
  ASSERT_TRUE(model.resetResults("  IN PROGRESS..."));
  EXPECT_EQ(rowTexts(model),
            (std::vector<std::string>{"Slot    3(12):  N:   IN PROGRESS...", "Segment 2(7):  Seg:   IN PROGRESS...",
                                      "Plain:   IN PROGRESS..."}));
  // The lines take the status; their own children stay for the next report.
  EXPECT_EQ(board->result, "  IN PROGRESS...");
  EXPECT_TRUE(board->resultXml.empty());
  EXPECT_EQ(board->children.size(), 1u);
  ASSERT_TRUE(model.resetResults(""));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Slot    3(12):  N", "Segment 2(7):  Seg", "Plain"}));
}

TEST_F(TestViewModelTest, StatusTextsForTheFirstRows) {
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  ASSERT_TRUE(model.setStatusTexts({"A", "B"}, 0));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
  EXPECT_EQ(board->result, "S");
  // A count beyond the texts takes the texts there are.
  ASSERT_TRUE(model.setStatusTexts({"A", "B"}, 3));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Slot    3(12):  N: A", "Segment 2(7):  Seg: B", "Plain: OK"}));
  EXPECT_EQ(segment->result, "B");
  // A count and texts beyond the rows change every row.
  ASSERT_TRUE(model.setStatusTexts({"1", "2", "3", "4"}, 10));
  EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Slot    3(12):  N: 1", "Segment 2(7):  Seg: 2", "Plain: 3"}));
  ASSERT_TRUE(model.setStatusTexts({"X"}, -1));
  EXPECT_EQ(board->result, "1");
}

TEST_F(TestViewModelTest, TheMarkerInFrontOfSlotsAndSegments) {
  ASSERT_TRUE(model.resetResults("DONE"));
  ASSERT_TRUE(model.setAllTexts("M"));
  // The child rows come back from the lines.
  EXPECT_EQ(rowTexts(model),
            (std::vector<std::string>{"M@  Slot    3(12):  N: DONE", "  check:  PASSED", "    value: 1",
                                      "M@  Segment 2(7):  Seg: DONE", "  check", "Plain: DONE"}));
  EXPECT_EQ(board->result, "DONE");
  EXPECT_EQ(board->name, "N");
}

}  // namespace
