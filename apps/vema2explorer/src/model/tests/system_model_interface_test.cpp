// The system model's interface over a recording node: the system report as
// a reader of its columns sees it, the firmware list, the commands sent to
// the held node, and the configuration folder.
#include <gtest/gtest.h>

#include <sstream>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "exq_log.h"
#include "recording_node.h"
#include "scratch_folder.h"

namespace exq {
namespace {

using exq_test::Answer;
using exq_test::RecordingNode;
using Lines = std::vector<std::string>;

// Every test starts with the recording node in the current layer and the layer marked attached. A
// call on the model therefore ends as a text line in node->requests, and a test prepares an answer
// by storing it in node->answers under that same text.
class ModelInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    model.getCurrentLayer()->attachNode(node);
    model.getCurrentLayer()->setAttached(true);
  }
  // The branch must be one that has a root: the pointer is dereferenced unchecked, and getRootItem
  // gives null for other numbers.
  std::vector<SystemReportRow>& rows(std::int32_t branch) {
    return static_cast<RootItem&>(*model.getRootItem(branch)).getReportRows();
  }
  // A result other than 0 is recorded as a failure without ending the test, and whatever was
  // written is still returned.
  std::string report(std::int32_t branch, bool detailed) {
    std::ostringstream out;
    EXPECT_EQ(model.writeSystemReport(out, branch, detailed), 0);
    return out.str();
  }

  // Declared first, so it is set up before the node and the model and torn down after both.
  exq_test::ExqLog log;
  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  SystemModel model{false};
};

// The fields of one report line, split as a reader of the format splits
// them: "; " ends each field, a field in quotes holds its text with every
// quote doubled.
std::vector<std::string> readFields(const std::string& line) {
  // The separator also follows the last field, so "a; b; " ends the loop exactly at the end of the
  // line and yields two fields, not a third empty one.
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    std::string field;
    if (line[at] == '"') {
      for (++at; at < line.size(); ++at) {
        // The doubled quote has to be tested before the closing one. In "say ""hi"";" the pairs
        // each give one quote, and only the single quote at the end closes the field.
        if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          ++at;
        } else if (line[at] == '"') {
          ++at;
          break;
        } else {
          field += line[at];
        }
      }
      // A closing quote must be followed directly by the separator. After an unclosed field
      // nothing is left to compare, so this reports it too.
      EXPECT_EQ(line.compare(at, 2, "; "), 0) << line;
      at += 2;
    } else {
      const std::size_t end = line.find("; ", at);
      EXPECT_NE(end, std::string::npos) << line;
      field = line.substr(at, end - at);
      at = end + 2;
    }
    fields.push_back(field);
  }
  return fields;
}

// Nothing has been built yet, so each report is its header alone: seven columns in the short form,
// twenty in the detailed one, where "Base Version" stands twice.
TEST_F(ModelInterface, TheReportHeaderOfBothForms) {
  EXPECT_EQ(report(BRANCH_SYSTEM, false),
            "Board Name; Base Name; Base Version; Feature; Base Serial; Base Cal Date; Con Serial; \n");
  EXPECT_EQ(report(BRANCH_REMOTE, true),
            "Board Name; Base Name; Base Version; Feature; Base SVN Rev; Base Version; Base Serial; Base Cal Date; "
            "Base Cal Temp; Base Test Date; Base Test Temp; Base Test Result; Con SVN Rev; Con Version; Con Serial; "
            "Con CalDate; Con Cal Temp; Con Test Date; Con Test Temp; Con Test Result; \n");
}

TEST_F(ModelInterface, AFieldHoldingTheSeparatorKeepsTheColumnsInPlace) {
  SystemReportRow row;
  // Each column's text names its own index, so the expected line shows which columns the short
  // form picks and in which order: 0, 3, 5, 4, 7, 8, 17. Columns 4 and 5 change places.
  for (std::size_t column = 0; column < row.texts.size(); ++column) row.texts[column] = "c" + std::to_string(column);
  row.texts[0] = "Rack; slot 3";
  row.texts[3] = "say \"hi\";";
  row.texts[7] = "\"quoted\"";
  row.board = 0;
  rows(BRANCH_SIMULATION).push_back(row);

  const std::string text = report(BRANCH_SIMULATION, false);
  // Skips the header line; the row pushed above is the only one after it.
  const std::string line = text.substr(text.find('\n') + 1);
  ASSERT_EQ(line.back(), '\n');
  // Only the line break is cut off. The last "; " has to stay, because readFields expects it after
  // every field.
  EXPECT_EQ(readFields(line.substr(0, line.size() - 1)),
            (Lines{"Rack; slot 3", "say \"hi\";", "c5", "c4", "\"quoted\"", "c8", "c17"}));
  const std::string detailed = report(BRANCH_SIMULATION, true);
  const std::string detailedLine = detailed.substr(detailed.find('\n') + 1);
  EXPECT_EQ(readFields(detailedLine.substr(0, detailedLine.size() - 1)).size(), 20u);
}

TEST_F(ModelInterface, AnUnknownBranchOrAFailedStreamAnswers7) {
  // Not even the header may be written for a branch that does not exist.
  for (const std::int32_t branch : {0, 4, -1}) {
    std::ostringstream out;
    EXPECT_EQ(model.writeSystemReport(out, branch, false), 7) << branch;
    EXPECT_EQ(out.str(), "");
  }
  // The branch is a valid one here, so the 7 can only come from the stream.
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(model.writeSystemReport(failed, BRANCH_SYSTEM, false), 7);
}

TEST_F(ModelInterface, SavingTheReport) {
  exq_test::ScratchFolder folder;
  // An empty path and a missing folder give the same code, and the folder is not created on the
  // way.
  EXPECT_EQ(model.saveSystemReport("", BRANCH_SYSTEM, false), 1001);
  EXPECT_EQ(model.saveSystemReport(folder.file("none/report.txt"), BRANCH_SYSTEM, false), 1001);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none"));

  // The old content is longer than the report, so any part of it left behind would show in the
  // comparison below.
  exq_test::writeFile(folder.file("report.txt"), std::string(500, 'x'));
  EXPECT_EQ(model.saveSystemReport(folder.file("report.txt"), BRANCH_SYSTEM, true), 0);
  EXPECT_EQ(exq_test::readFile(folder.file("report.txt")), report(BRANCH_SYSTEM, true));
  // The path could be written, so the answer is the report's own 7 and not the 1001 of a file that
  // cannot be opened.
  EXPECT_EQ(model.saveSystemReport(folder.file("other.txt"), 9, false), 7);
}

TEST_F(ModelInterface, TheFirmwareFileList) {
  std::vector<std::string> files = {"kept.bin"};
  // Text that does not parse gives 1000 and leaves the caller's list as it was.
  node->answers["get FirmwareListing FileList"] = {0, "not <xml"};
  EXPECT_EQ(model.getFirmwareFiles(files), 1000);
  EXPECT_EQ(files, Lines{"kept.bin"});

  // A readable document without a File element is a valid empty list: the old entry goes. The next
  // answer shows that blanks around a name are cut off.
  node->answers["get FirmwareListing FileList"] = {0, "<Files><Other/></Files>"};
  EXPECT_EQ(model.getFirmwareFiles(files), 0);
  EXPECT_EQ(files, Lines{});

  node->answers["get FirmwareListing FileList"] = {0, "<Files><File> a.bin </File><File>b.bin</File></Files>"};
  EXPECT_EQ(model.getFirmwareFiles(files), 0);
  EXPECT_EQ(files, (Lines{"a.bin", "b.bin"}));
}

TEST_F(ModelInterface, TheBoardsOwnBackupAndTheEraseNeedAnAttachedLayer) {
  EXPECT_EQ(model.restoreBaseEepromBackup(2), 0);
  EXPECT_EQ(model.restoreConEepromBackup(2), 0);
  // The node's own code has to come back unchanged from the erase.
  node->answers["seti32 1 1044 0"] = {700009, ""};
  EXPECT_EQ(model.eraseBaseEeprom(1), 700009);
  EXPECT_EQ(node->requests, (Lines{"seti32 2 1028 0", "seti32 2 1029 0", "seti32 1 1044 0"}));

  node->requests.clear();
  // Only the mark is taken away; the node stays in the layer. The three calls must stop before
  // they reach it, which the empty request list proves.
  model.getCurrentLayer()->setAttached(false);
  EXPECT_EQ(model.restoreBaseEepromBackup(2), 5000);
  EXPECT_EQ(model.restoreConEepromBackup(2), 5000);
  EXPECT_EQ(model.eraseBaseEeprom(2), 5000);
  EXPECT_EQ(node->requests, Lines{});

  // A node whose connection failed still gets the re-initialisation.
  node->answers["seti32 3 1056 0"] = {-5, ""};
  EXPECT_EQ(model.reinitBoard(3), -5);
  EXPECT_EQ(node->requests, Lines{"seti32 3 1056 0"});
}

TEST_F(ModelInterface, AnEepromWriteNeedsTheConfigurationFolderForItsBackup) {
  // The model never learnt its configuration path: nowhere to keep the
  // old content, so nothing is overwritten.
  EXPECT_EQ(model.writeBaseEeprom(0, "S1", "", "M", "V"), 4);
  EXPECT_EQ(model.writeConEeprom(0, "S1", "", "M", "V"), 4);
  EXPECT_EQ(node->requests, Lines{});
}

TEST(ModelInterfaceWithoutNode, ReinitOnALayerThatNeverHadANodeAnswers5000) {
  exq_test::ExqLog log;
  SystemModel model(false);
  // Without a node the re-initialisation reports 5000, while the getters below fall back to fixed
  // defaults.
  EXPECT_EQ(model.reinitBoard(0), 5000);
  EXPECT_EQ(model.getResetSelfCalResult(0), 0);
  EXPECT_FALSE(model.nodeServerAtLeast4());
  EXPECT_EQ(model.getIpAddress(), "0.0.0.0");
  EXPECT_EQ(model.getIpMode(), "Static");
}

TEST_F(ModelInterface, BoardItemsOnlyForTheFirmwareUpdates) {
  auto board = std::make_shared<DeviceItem>(item_type::kBoard);
  board->setBoardId(2);
  EXPECT_EQ(model.baseFirmwareUpdate(board, "<R/>"), 0);
  EXPECT_EQ(model.firmwareUpdate(board, "<M/>"), 0);
  // An item of another type and a null item are both refused with 6, and neither adds a request to
  // the two above.
  EXPECT_EQ(model.baseFirmwareUpdate(std::make_shared<EnclosureItem>(), "<R/>"), 6);
  EXPECT_EQ(model.firmwareUpdate(nullptr, "<R/>"), 6);
  EXPECT_EQ(node->requests, (Lines{"set BoardID2/Base FWUpdate <R/>", "set BoardID2/MCU FWUpdate <M/>"}));
}

TEST_F(ModelInterface, TheEnclosureNamesAreReplacedOnlyWhenTheRequestSucceeds) {
  node->answers["get EnclosureListing/Key2Name Raw"] = {0,
                                                        "<Key2Name><E EncName='1A'><Name>KR-8</Name></E></Key2Name>"};
  auto names = model.getEnclosureKeyNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "KR-8");
  // The EncName is read as hexadecimal: '1A' gives 26.
  EXPECT_EQ(names[0].modelCode, 0x1A);

  // The document in this answer is well-formed but empty. Only the failing code keeps it from
  // wiping out the names read before.
  node->answers["get EnclosureListing/Key2Name Raw"] = {100003, "<Key2Name/>"};
  names = model.getEnclosureKeyNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "KR-8");
  // The model hands out a copy: the caller's changes stay the caller's.
  names.clear();
  EXPECT_EQ(model.getEnclosureKeyNames().size(), 1u);
}

TEST(ConfigFolder, ThePathWithoutItsLastElement) {
  // Backslashes come back as slashes, a file directly below the root keeps "/", and a bare file
  // name has no folder at all.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\data\\cfg\\vmpxi_api_config.xml", "C:/data/cfg"},
      {"/opt/k/vmpxi_api_config.xml", "/opt/k"},
      {"/vmpxi_api_config.xml", "/"},
      {"vmpxi_api_config.xml", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(configFolderOf(path), folder) << path;
}

}  // namespace
}  // namespace exq
