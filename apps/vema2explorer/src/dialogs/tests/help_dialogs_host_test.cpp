// The help dialogs on the explorer's real system model: the device library
// loaded as the program loads it, simulated boards of the installed listing
// (a 4130-LV, a CAN-4 and a 43xx-SUB) in a fresh platform root, the
// dialogs driven under a real X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "dialogs/dialog_versions.h"
#include "dialogs/sys_view_dialog.h"
#include "help_dialogs_fixture.h"
#include "modal_box_answers.h"

namespace {

namespace fs = std::filesystem;
using dialog_test::answerFileDialog;
using dialog_test::answerNextBox;
using dialog_test::runDialog;
using dialog_test::Seen;
using help_dialogs_test::fileText;
using help_dialogs_test::HelpDialogsHostTest;

QStringList headings(const QTableWidget* table) {
  QStringList texts;
  for (int column = 0; column < table->columnCount(); ++column)
    texts << (table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text() : QString());
  return texts;
}

QString cell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString("<none>");
}

// --- Versions -------------------------------------------------------------

QStringList rowTexts(const QTableWidget* table, int row) {
  return {cell(table, row, 0), cell(table, row, 1), cell(table, row, 2)};
}

TEST_F(HelpDialogsHostTest, VersionsListTheExplorerThenTheLibrarysComponents) {
  std::vector<ComponentVersion> versions{{"VELMARIS Explorer", "VELMARIS Explorer", "2.4.0", "Rev 12 (test)"}};
  ASSERT_EQ(model_->getVersionList(versions), 0);
  ASSERT_GT(versions.size(), 1u);
  DialogVersions dialog(nullptr);
  dialog.setVersions(versions);
  EXPECT_EQ(dialog.windowTitle(), "Versions");
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "Software Versions");
  auto* table = dialog.findChild<QTableWidget*>("m_Table_VersionList");
  ASSERT_EQ(table->rowCount(), static_cast<int>(versions.size()));
  EXPECT_EQ(rowTexts(table, 0), (QStringList{"VELMARIS Explorer (VELMARIS Explorer)", "2.4.0", "Rev 12 (test)"}));
  // The library's own entry, as it describes itself.
  EXPECT_EQ(cell(table, 1, 0), "VELMARIS KORVA API (vmpxi_api.dll)");
  for (std::size_t i = 1; i < versions.size(); ++i)
    EXPECT_EQ(rowTexts(table, static_cast<int>(i)),
              (QStringList{QString::fromStdString(versions[i].description + " (" + versions[i].fileName + ")"),
                           QString::fromStdString(versions[i].version), QString::fromStdString(versions[i].comment)}))
        << i;
  for (int row = 0; row < table->rowCount(); ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_FALSE(table->item(row, column)->flags() & Qt::ItemIsEditable) << row << "," << column;
  EXPECT_FALSE(table->horizontalHeader()->isVisible());
  EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
  // Filled again, the table holds the new list only; an empty one leaves
  // it empty.
  dialog.setVersions({versions[0]});
  EXPECT_EQ(table->rowCount(), 1);
  dialog.setVersions({});
  EXPECT_EQ(table->rowCount(), 0);
  runDialog(dialog, [&] {
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close),
                      Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.isVisible());
}

TEST(DialogVersionsTest, ADriverWithoutVersionIsMarkedNotLoaded) {
  struct Case {
    const char* name;
    const char* version;
    const char* shown;
  };
  const Case cases[] = {
      {"Korva system driver", "", "Driver Not Loaded"},
      {"Korva system driver", "6.1.2", "6.1.2"},
      // 13 characters, the text itself.
      {"system driver", "", "Driver Not Loaded"},
      {"Korva System Driver", "", ""},
      {"VELMARIS KORVA Driver", "", ""},
      {"Korva system drivers", "", "Driver Not Loaded"},
  };
  std::vector<ComponentVersion> versions;
  for (const Case& c : cases) versions.push_back({c.name, "korva.sys", c.version, "c"});
  DialogVersions dialog(nullptr);
  dialog.setVersions(versions);
  // The window icon's picture.
  EXPECT_FALSE(dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).isNull());
  auto* table = dialog.findChild<QTableWidget*>("m_Table_VersionList");
  ASSERT_EQ(table->rowCount(), static_cast<int>(std::size(cases)));
  for (int row = 0; row < table->rowCount(); ++row) {
    EXPECT_EQ(cell(table, row, 1), cases[row].shown) << cases[row].name << " / '" << cases[row].version << "'";
    EXPECT_EQ(cell(table, row, 0), QString(cases[row].name) + " (korva.sys)");
  }
}

// --- System overview ----------------------------------------------------

// The base models with no base calibration, read from the installed
// board listing: every entry whose EEPROM default has no BaseCal section.
TEST(UncalibratedBaseModelsTest, AreThoseOfTheInstalledListing) {
  pugi::xml_document listing;
  const std::string path = (fs::path(korvanet_test::privateLibraryFolder()) / "BoardListing.xml").string();
  ASSERT_TRUE(listing.load_file(path.c_str())) << path;
  std::set<std::string> calibrated, uncalibrated;
  for (const pugi::xml_node entry : listing.child("BoardListing").child("BaseEEPromDefault").children("BaseEEPROM")) {
    const std::string model = entry.child("BoardInfo").child_value("BaseModel");
    (entry.child("BaseCal") ? calibrated : uncalibrated).insert(model);
  }
  ASSERT_FALSE(calibrated.empty());
  std::set<std::string> table;
  for (const std::string_view code : uncalibratedBaseModels()) {
    table.insert(std::string(code));
    EXPECT_TRUE(isUncalibratedBaseModel(code));
  }
  EXPECT_EQ(table, uncalibrated);
  for (const std::string& model : calibrated) {
    EXPECT_FALSE(isUncalibratedBaseModel(model)) << model;
    EXPECT_EQ(uncalibrated.count(model), 0u) << model << " has calibrated and uncalibrated entries";
  }
}

// The table alone, on a model that was not started: a header row and
// boards whose every cell has its own text ("A0" to "A22").
class OverviewTableTest : public ::testing::Test {
 protected:
  static std::vector<SystemReportRow> namedRows(std::initializer_list<const char*> boards) {
    std::vector<SystemReportRow> rows(1);
    formatSystemReport(rows.front());
    for (const char* board : boards) {
      SystemReportRow& row = rows.emplace_back();
      for (std::size_t column = 0; column < kSystemReportColumns; ++column)
        row.texts[column] = board + std::to_string(column);
    }
    return rows;
  }
  exq::SystemModel model_{false};
};

const QStringList kShortHeadings{"Board Name",  "Base Name",     "Base Version", "Feature",
                                 "Base Serial", "Base Cal Date", "Con Serial"};

TEST_F(HelpDialogsHostTest, OverviewShowsOneRowPerReportRow) {
  const std::vector<SystemReportRow> rows = reportRows(exq::BRANCH_SYSTEM);
  ASSERT_GE(rows.size(), 4u) << "a header and three boards";
  CSysViewDialog dialog(nullptr, model_.get());
  dialog.setReport(exq::BRANCH_SYSTEM, rows, false);
  EXPECT_EQ(dialog.windowTitle(), "System Overview");
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "System Overview");
  auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Report");
  EXPECT_EQ(headings(table), kShortHeadings);
  ASSERT_EQ(table->rowCount(), static_cast<int>(rows.size()) - 1);
  const std::size_t shortColumns[] = {0, 3, 5, 4, 7, 8, 17};
  std::vector<QString> names;
  for (int row = 0; row < table->rowCount(); ++row) {
    names.push_back(cell(table, row, 0));
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(cell(table, row, column),
                QString::fromStdString(rows[static_cast<std::size_t>(row) + 1].texts[shortColumns[column]]))
          << row << "," << column;
  }
  EXPECT_EQ(std::vector<QString>(names.begin(), names.begin() + 3),
            (std::vector<QString>{"KORVA-4130-LV", "KORVA-CAN-4", "KORVA-43xx-SUB"}));
}

TEST_F(OverviewTableTest, ExtendedOverviewHasNineteenColumnsAndIsTwiceAsWide) {
  const std::vector<SystemReportRow> rows = namedRows({"A", "B"});
  QWidget window;
  window.setGeometry(40, 60, 1200, 900);
  CSysViewDialog normal(&window, &model_);
  normal.setReport(exq::BRANCH_SYSTEM, rows, false);
  normal.set_pos(0, 0);
  CSysViewDialog extended(&window, &model_);
  extended.setReport(exq::BRANCH_SYSTEM, rows, true);
  extended.set_pos(0, 0);
  // The form's own picture, from the dialogs' resources.
  EXPECT_FALSE(extended.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).isNull());
  auto* table = extended.findChild<QTableWidget*>("m_Tbl_Report");
  const QStringList expected{"Board Name",       "Base Name",     "Base Version",  "Feature",        "Base SVN Rev",
                             "Base Serial",      "Base Cal Date", "Base Cal Temp", "Base Test Date", "Base Test Temp",
                             "Base Test Result", "Con SVN Rev",   "Con Version",   "Con Serial",     "Con CalDate",
                             "Con Cal Temp",     "Con Test Date", "Con Test Temp", "Con Test Result"};
  EXPECT_EQ(headings(table), expected);
  EXPECT_EQ(normal.width(), 640);
  EXPECT_EQ(extended.width(), 2 * normal.width());
  EXPECT_EQ(extended.height(), normal.height());
  EXPECT_EQ(extended.geometry().center(), window.geometry().center());
  EXPECT_EQ(normal.geometry().center(), window.geometry().center());
  // The corrections take from the parent's height and width.
  normal.set_pos(100, 300);
  EXPECT_EQ(normal.geometry().center(), QRect(40, 60, 900, 800).center());
}

// Only a header row: headings, no rows; no rows at all: the table as it was.
TEST_F(OverviewTableTest, OverviewOfAnEmptyReport) {
  const std::vector<SystemReportRow> rows = namedRows({"A", "B"});
  CSysViewDialog dialog(nullptr, &model_);
  auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Report");
  dialog.setReport(exq::BRANCH_SYSTEM, {rows.front()}, false);
  EXPECT_EQ(headings(table), kShortHeadings);
  EXPECT_EQ(table->rowCount(), 0);
  dialog.setReport(exq::BRANCH_SYSTEM, rows, false);
  const int filled = table->rowCount();
  dialog.setReport(exq::BRANCH_SYSTEM, {}, true);
  EXPECT_EQ(table->rowCount(), filled);
  EXPECT_EQ(table->columnCount(), 7);
}

// The calibration date of a board whose base model carries no base
// calibration is not shown; the saved report keeps it.
TEST_F(OverviewTableTest, NoCalibrationDateForUncalibratedBaseModels) {
  struct Case {
    const char* baseModel;
    bool shown;
  };
  const Case cases[] = {{"02000007", false}, {"8200000D", false}, {"02000001", true},
                        {"0200000F", true},  {"02000007 ", true}, {"", true}};
  std::vector<SystemReportRow> rows = namedRows({});
  for (const Case& c : cases) {
    SystemReportRow& row = rows.emplace_back();
    row.texts[0] = "board";
    row.texts[3] = c.baseModel;
    row.texts[8] = "03.04.2025";
    row.texts[18] = "05.06.2025";
  }
  for (const bool extended : {false, true}) {
    CSysViewDialog dialog(nullptr, &model_);
    dialog.setReport(exq::BRANCH_SYSTEM, rows, extended);
    auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Report");
    const int dateColumn = extended ? 6 : 5;
    ASSERT_EQ(headings(table)[dateColumn], "Base Cal Date");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(cell(table, static_cast<int>(i), dateColumn), cases[i].shown ? "03.04.2025" : "")
          << "'" << cases[i].baseModel << "' extended " << extended;
      if (extended) {
        EXPECT_EQ(cell(table, static_cast<int>(i), 14), "05.06.2025");
      }
    }
  }
}

TEST_F(OverviewTableTest, CopyPutsTheSelectedCellsOnTheClipboard) {
  const std::vector<SystemReportRow> rows = namedRows({"A", "B", "C"});
  CSysViewDialog dialog(nullptr, &model_);
  dialog.setReport(exq::BRANCH_SYSTEM, rows, false);
  auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Report");
  QApplication::clipboard()->setText("before");
  runDialog(dialog, [&] {
    table->setFocus();
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // Board name and base name of the first two boards.
    EXPECT_EQ(QApplication::clipboard()->text(), "A0\tA3\nB0\tB3");
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_close"), Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(HelpDialogsHostTest, SaveWritesTheReportWhereTheUserChose) {
  for (const bool extended : {false, true}) {
    const fs::path file = root() / (extended ? "extended.txt" : "short.txt");
    CSysViewDialog dialog(nullptr, model_.get());
    dialog.setReport(exq::BRANCH_SYSTEM, reportRows(exq::BRANCH_SYSTEM), extended);
    QString proposed;
    QStringList filters;
    runDialog(dialog, [&] {
      answerFileDialog(&dialog, [&](QFileDialog& box) {
        proposed = box.directory().absolutePath();
        filters = box.nameFilters();
        return QString::fromStdString(file.string());
      });
      QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_save"), Qt::LeftButton);
      EXPECT_TRUE(dialog.isVisible());
      dialog.close();
    });
    EXPECT_EQ(proposed.toStdString(), fs::canonical(model_->getConfigFolder()).string());
    EXPECT_EQ(filters, QStringList{"Config Files (*.txt)"});
    std::ostringstream expected;
    ASSERT_EQ(model_->writeSystemReport(expected, exq::BRANCH_SYSTEM, extended), 0);
    const std::string written = fileText(file);
    EXPECT_EQ(written, expected.str());
    EXPECT_EQ(written.rfind("Board Name; ", 0), 0u) << written;
    EXPECT_NE(written.find("\nKORVA-CAN-4; "), std::string::npos) << written;
  }
}

TEST_F(HelpDialogsHostTest, CancelledSaveWritesNothingAndAFailedOneIsShown) {
  CSysViewDialog dialog(nullptr, model_.get());
  dialog.setReport(exq::BRANCH_SYSTEM, reportRows(exq::BRANCH_SYSTEM), false);
  const fs::path folder = root() / "reports";
  fs::create_directories(folder);
  Seen error;
  runDialog(dialog, [&] {
    answerFileDialog(&dialog, [&](QFileDialog& box) {
      box.selectFile(QString::fromStdString((folder / "cancelled.txt").string()));
      return QString();
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_save"), Qt::LeftButton);
    // A folder that does not exist cannot take the file; the error box
    // comes once the file dialog has closed.
    answerFileDialog(&dialog, [&](QFileDialog&) {
      answerNextBox(&dialog, error, "m_Btn_OK");
      return QString::fromStdString((folder / "gone" / "r.txt").string());
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_save"), Qt::LeftButton);
    dialog.close();
  });
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(error.boxes, 1);
  EXPECT_EQ(error.title, "Error Information");
  EXPECT_EQ(error.text, "Saving the system report failed.  [1001]    ");
}

}  // namespace
