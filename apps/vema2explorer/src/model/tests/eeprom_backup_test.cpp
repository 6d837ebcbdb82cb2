// The command layer's EEPROM maintenance over a recording node: the backup
// files it leaves (names, content, none after a failure), which backups a
// restore lets onto a board, what a write sends and keeps of the board's
// content, and the identification reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <pugixml.hpp>

#include "exq/korva_node_util_wrapper.h"
#include "exq_log.h"
#include "recording_node.h"
#include "scratch_folder.h"

namespace exq {
namespace {

namespace fs = std::filesystem;
using exq_test::Answer;
using exq_test::RecordingNode;
using Lines = std::vector<std::string>;

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

std::string baseEeprom(const std::string& nameAttribute, const std::string& boardInfo, const std::string& rest = "") {
  return "<BaseEEPROM" + nameAttribute + "><BoardInfo>" + boardInfo + "</BoardInfo>" + rest + "</BaseEEPROM>";
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class EepromTest : public ::testing::Test {
 protected:
  exq_test::ExqLog log;
  exq_test::ScratchFolder folder;
  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  std::shared_ptr<KorvaNodeUtilWrapper> layer = exq_test::attachedLayer(node);
};

struct BackupNameCase {
  const char* what;
  std::string document;
  std::string fileName;
};

TEST_F(EepromTest, TheBackupFileIsNamedAfterTheEepromAndStaysInTheFolder) {
  const BackupNameCase cases[] = {
      {"name and serial", baseEeprom(" Name='N'", "<SerialNumber> S7 </SerialNumber>"), "Baseeeprom_Brd2_N_S7.xml"},
      {"no name", baseEeprom("", "<SerialNumber>S7</SerialNumber>"), "Baseeeprom_Brd2__S7.xml"},
      {"no serial", baseEeprom(" Name='N'", ""), "Baseeeprom_Brd2_N_NoSerial.xml"},
      {"a path as name", baseEeprom(" Name='../x'", "<SerialNumber>S7</SerialNumber>"), "Baseeeprom_Brd2_.._x_S7.xml"},
      {"dots as serial", baseEeprom(" Name='/etc'", "<SerialNumber>..</SerialNumber>"), "Baseeeprom_Brd2__etc___.xml"},
      {"blanks and signs", baseEeprom(" Name='A b:c*'", "<SerialNumber>1\\2</SerialNumber>"),
       "Baseeeprom_Brd2_A_b_c__1_2.xml"},
  };
  for (const BackupNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    exq_test::ScratchFolder own;
    node->answers["get BoardID2 baseeeprom"] = {0, c.document};
    EXPECT_EQ(layer->backupBaseEeprom(2, own.path().string()), 0);
    EXPECT_EQ(filesIn(own.path()), Lines{c.fileName});
    // The node's text as it came, not a document written again.
    EXPECT_EQ(exq_test::readFile(own.file(c.fileName)), c.document + "\n");
  }
}

TEST_F(EepromTest, TheConnectorBackupAndASecondBackupReplacingTheFirst) {
  const std::string older = "<ConEEPROM Name='C'><BoardInfo><SerialNumber>9</SerialNumber></BoardInfo></ConEEPROM>";
  const std::string newer =
      "<ConEEPROM Name='C'>\n  <BoardInfo><SerialNumber>9</SerialNumber></BoardInfo><X/></ConEEPROM>";
  node->answers["get BoardID1 coneeprom"] = {0, older};
  ASSERT_EQ(layer->backupConEeprom(1, folder.path().string()), 0);
  node->answers["get BoardID1 coneeprom"] = {0, newer};
  ASSERT_EQ(layer->backupConEeprom(1, folder.path().string()), 0);
  EXPECT_EQ(filesIn(folder.path()), Lines{"Coneeprom_Brd1_C_9.xml"});
  EXPECT_EQ(exq_test::readFile(folder.file("Coneeprom_Brd1_C_9.xml")), newer + "\n");
  EXPECT_EQ(node->requests, (Lines{"get BoardID1 coneeprom", "get BoardID1 coneeprom"}));
}

TEST_F(EepromTest, ABackupThatDidNotReachTheDiskLeavesNoFile) {
  const std::string document = baseEeprom(" Name='N'", "<SerialNumber>S7</SerialNumber>");
  node->answers["get BoardID2 baseeeprom"] = {0, document};
  EXPECT_EQ(layer->backupBaseEeprom(2, folder.file("missing")), 4009);

  node->answers["get BoardID2 baseeeprom"] = {0, "<BaseEEPROM>"};
  EXPECT_EQ(layer->backupBaseEeprom(2, folder.path().string()), 4009);
  node->answers["get BoardID2 baseeeprom"] = {100003, ""};
  EXPECT_EQ(layer->backupBaseEeprom(2, folder.path().string()), 100003);
  EXPECT_EQ(filesIn(folder.path()), Lines{});

  // A disk that fills up under the write: the file size limit stands in.
  node->answers["get BoardID2 baseeeprom"] = {0, document + std::string(4096, ' ')};
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int32_t result = layer->backupBaseEeprom(2, folder.path().string());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 4009);
  EXPECT_EQ(filesIn(folder.path()), Lines{});
}

struct RestoreCase {
  const char* what;
  std::string backup;
  std::map<std::string, Answer> answers;
  bool connector;
  std::int32_t result;
  Lines requests;
};

TEST_F(EepromTest, ARestoreWritesOnlyABackupOfThatEepromAndModel) {
  const std::string backup = baseEeprom(" Name=\"N\"", "<BaseModel>4130</BaseModel><SerialNumber>S7</SerialNumber>",
                                        "<BaseCal><Gain>1.5</Gain></BaseCal>");
  const std::string board = baseEeprom(" Name=\"N\"", "<BaseModel> 4130 </BaseModel><SerialNumber>S8</SerialNumber>");
  const std::string other = baseEeprom(" Name=\"N\"", "<BaseModel>4131</BaseModel><SerialNumber>S7</SerialNumber>");
  const std::string conBackup = "<ConEEPROM><BoardInfo><ConModel>G12</ConModel></BoardInfo></ConEEPROM>";
  const std::string read = "get BoardID2 baseeeprom";
  const std::string write = "set BoardID2 baseeeprom " + std::string(kDeclaration) + backup;
  const RestoreCase cases[] = {
      {"another serial number", backup, {{read, {0, board}}}, false, 0, {read, write, "seti32 2 1025 0"}},
      {"a lower-case root", "<baseEEPROM/>", {}, false, 4006, {}},
      {"a longer root", "<BaseEEPROMs/>", {}, false, 4006, {}},
      {"a connector backup", conBackup, {}, false, 4006, {}},
      {"no XML", "<BaseEEPROM>", {}, false, 4005, {}},
      {"another model", other, {{read, {0, board}}}, false, 4006, {read}},
      {"a board without document", backup, {{read, {0, "not xml"}}}, false, 4006, {read}},
      {"a board that cannot be read", backup, {{read, {700009, ""}}}, false, 700009, {read}},
      {"a refused write", backup, {{read, {0, board}}, {write, {700009, ""}}}, false, 4005, {read, write}},
      {"a refused commit",
       backup,
       {{read, {0, board}}, {"seti32 2 1025 0", {100003, ""}}},
       false,
       4007,
       {read, write, "seti32 2 1025 0"}},
      {"a refused connector commit",
       conBackup,
       {{"get BoardID2 coneeprom", {0, conBackup}}, {"seti32 2 1026 0", {100003, ""}}},
       true,
       4008,
       {"get BoardID2 coneeprom", "set BoardID2 coneeprom " + std::string(kDeclaration) + conBackup,
        "seti32 2 1026 0"}},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    node->requests.clear();
    node->answers = c.answers;
    EXPECT_EQ(c.connector ? layer->restoreConEeprom(2, c.backup) : layer->restoreBaseEeprom(2, c.backup), c.result);
    EXPECT_EQ(node->requests, c.requests);
  }
}

// The board's EEPROM with its factory calibration, as the listing default
// would not have it.
const std::string kBoardEeprom =
    baseEeprom(" Name='N'", "<BaseModel>4130</BaseModel><BaseVersion>1</BaseVersion><SerialNumber>S7</SerialNumber>",
               "<BaseCal><Gain>1.5</Gain></BaseCal><CalMethod>2</CalMethod>");

class EepromWriteTest : public EepromTest {
 protected:
  void SetUp() override {
    layer->setBackupFolder(folder.path().string());
    node->answers["get BoardID2 baseeeprom"] = {0, kBoardEeprom};
  }
  // The document the write request carried, after the declaration.
  pugi::xml_document written(const std::string& item = "baseeeprom") {
    pugi::xml_document document;
    const std::string prefix = "set BoardID2 " + item + " ";
    for (const std::string& line : node->requests)
      if (line.rfind(prefix, 0) == 0) {
        EXPECT_EQ(line.compare(prefix.size(), std::strlen(kDeclaration), kDeclaration), 0) << line;
        EXPECT_TRUE(document.load_string(line.substr(prefix.size()).c_str())) << line;
      }
    return document;
  }
};

TEST_F(EepromWriteTest, ANewSerialKeepsTheBoardsCalibrationAndBacksTheOldContentUp) {
  EXPECT_EQ(layer->writeBaseEeprom(2, "S9", "ignored", "4130", "2"), 0);
  const pugi::xml_document document = written();
  EXPECT_STREQ(document.select_node("/BaseEEPROM/BoardInfo/SerialNumber").node().child_value(), "S9");
  EXPECT_STREQ(document.select_node("/BaseEEPROM/BoardInfo/BaseVersion").node().child_value(), "2");
  EXPECT_STREQ(document.select_node("/BaseEEPROM/BaseCal/Gain").node().child_value(), "1.5");
  EXPECT_STREQ(document.select_node("/BaseEEPROM/CalMethod").node().child_value(), "2");
  // No listing default asked for, the commit last.
  ASSERT_EQ(node->requests.size(), 3u);
  EXPECT_EQ(node->requests[0], "get BoardID2 baseeeprom");
  EXPECT_EQ(node->requests[2], "seti32 2 1025 0");
  EXPECT_EQ(exq_test::readFile(folder.file("Baseeeprom_Brd2_N_S7.xml")), kBoardEeprom + "\n");
}

TEST_F(EepromWriteTest, ANewModelStartsFromTheListingDefaultWithItsTextsAsAttributeValues) {
  const std::string item = "default/<BaseEEPROM  BaseModel='M' BaseVersion='V'/>";
  const std::string fresh = "<BaseEEPROM><BoardInfo><SerialNumber>0</SerialNumber></BoardInfo></BaseEEPROM>";
  node->answers["get BoardListing/baseeeprom " + item] = {0, fresh};
  EXPECT_EQ(layer->writeBaseEeprom(2, "S1", "", "M", "V"), 0);
  EXPECT_STREQ(written().select_node("/BaseEEPROM/BoardInfo/SerialNumber").node().child_value(), "S1");
  EXPECT_EQ(written().select_node("/BaseEEPROM/BaseCal").node(), pugi::xml_node());

  // A model text that would end the attribute reaches the library whole.
  node->requests.clear();
  EXPECT_EQ(layer->writeBaseEeprom(2, "S1", "", "A'B&C<D", "1'"), 4005);
  ASSERT_GE(node->requests.size(), 2u);
  const std::string sent = node->requests[1];
  const std::string prefix = "get BoardListing/baseeeprom default/";
  ASSERT_EQ(sent.rfind(prefix, 0), 0u) << sent;
  pugi::xml_document element;
  ASSERT_TRUE(element.load_string(sent.substr(prefix.size()).c_str())) << sent;
  EXPECT_STREQ(element.child("BaseEEPROM").attribute("BaseModel").value(), "A'B&C<D");
  EXPECT_STREQ(element.child("BaseEEPROM").attribute("BaseVersion").value(), "1'");
}

struct WriteFailureCase {
  const char* what;
  std::map<std::string, Answer> answers;
  std::int32_t result;
  // Whether a write request went out.
  bool written;
};

TEST_F(EepromWriteTest, FailuresOfTheWrite) {
  const std::string item = "get BoardListing/baseeeprom default/<BaseEEPROM  BaseModel='M' BaseVersion='V'/>";
  const std::string noSerial = "<BaseEEPROM><BoardInfo/></BaseEEPROM>";
  const WriteFailureCase cases[] = {
      {"the listing request", {{item, {100003, ""}}}, 100003, false},
      {"a default that is no XML", {{item, {0, "<BaseEEPROM"}}}, 4005, false},
      {"a default without serial number", {{item, {0, noSerial}}}, 4005, false},
      {"a backup folder that is gone", {}, 4009, false},
      {"a board whose content cannot be backed up", {{"get BoardID2 baseeeprom", {0, "no"}}}, 4009, false},
      {"a refused commit", {{"seti32 2 1025 0", {100003, ""}}}, 4005, true},
  };
  for (const WriteFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    node->requests.clear();
    SetUp();
    for (const auto& [line, answer] : c.answers) node->answers[line] = answer;
    if (c.answers.empty()) layer->setBackupFolder(folder.file("gone"));
    node->answers.emplace(item, Answer{0, kBoardEeprom});
    EXPECT_EQ(layer->writeBaseEeprom(2, "S1", "", "M", "V"), c.result);
    const bool sent = std::any_of(node->requests.begin(), node->requests.end(),
                                  [](const std::string& line) { return line.rfind("set BoardID2 ", 0) == 0; });
    EXPECT_EQ(sent, c.written);
    node->answers.clear();
  }
}

TEST_F(EepromWriteTest, AConnectorWriteWithoutSerialSendsTheDefaultAsItIs) {
  const std::string fresh =
      "<ConEEPROM><BoardInfo><SerialNumber>D-1</SerialNumber></BoardInfo><K a=\"1\"/></ConEEPROM>";
  node->answers["get BoardID2 coneeprom"] = {0,
                                             "<ConEEPROM><BoardInfo><ConModel>G1</ConModel></BoardInfo></ConEEPROM>"};
  node->answers["get BoardListing/ConEEPROM default/<ConEEPROM  ConModel='G12' ConVersion='3'/>"] = {0, fresh};
  EXPECT_EQ(layer->writeConEeprom(2, "", "", "G12", "3"), 0);
  EXPECT_EQ(node->requests.back(), "seti32 2 1026 0");
  EXPECT_EQ(node->requests[node->requests.size() - 2], "set BoardID2 coneeprom " + std::string(kDeclaration) + fresh);
  EXPECT_TRUE(fs::exists(folder.path() / "Coneeprom_Brd2__NoSerial.xml"));
}

TEST_F(EepromTest, TheDeviceEeprom) {
  const std::string item = "get BoardListing/Peripherals default/<DeviceEEPROM  BaseModel='P&apos;1'/>";
  node->answers[item] = {0, "<DeviceEEPROM><SerialNumber/></DeviceEEPROM>"};
  EXPECT_EQ(layer->writeDeviceEeprom(1, "D7", "", "P'1", "ignored"), 0);
  EXPECT_EQ(node->requests, (Lines{item, "set BoardID1/DeviceEEPROM0 write " + std::string(kDeclaration) +
                                             "<DeviceEEPROM><SerialNumber>D7</SerialNumber></DeviceEEPROM>"}));

  node->requests.clear();
  node->answers[item] = {0, "no document"};
  EXPECT_EQ(layer->writeDeviceEeprom(1, "D7", "", "P'1", ""), 4005);
  EXPECT_EQ(node->requests, Lines{item});

  node->requests.clear();
  EXPECT_EQ(layer->eraseDeviceEeprom(1), 0);
  EXPECT_EQ(node->requests, Lines{"set BoardID1/DeviceEEPROM0 write "});
}

TEST_F(EepromTest, TheIdentificationReads) {
  node->answers["get BoardID1 BaseEEPROM"] = {
      -3, baseEeprom(" Name=' N '",
                     "<BaseModel>4130</BaseModel><BaseVersion>2</BaseVersion><SerialNumber>S7</SerialNumber>",
                     "<Source> e2prom </Source>")};
  std::string name, model, version, serial;
  bool fromEeprom = false;
  EXPECT_EQ(layer->readBaseEeprom(1, name, model, version, serial, fromEeprom), -3);
  EXPECT_EQ(Lines({name, model, version, serial}), (Lines{" N ", "4130", "2", "S7"}));
  EXPECT_TRUE(fromEeprom);

  std::string kept[4] = {"a", "b", "c", "d"};
  bool flag = true;
  node->answers["get BoardID1 ConEEPROM"] = {100003, "<ConEEPROM/>"};
  EXPECT_EQ(layer->readConEeprom(1, kept[0], kept[1], kept[2], kept[3], flag), 260803);
  EXPECT_EQ(Lines(kept, kept + 4), (Lines{"a", "b", "c", "d"}));
  EXPECT_TRUE(flag);
}

TEST_F(EepromTest, TheDeviceEepromIsSimulatedOnlyWhenItsSourceSaysSo) {
  const std::pair<const char*, bool> cases[] = {
      {"<Source>SIMULATION</Source>", false},
      {"<Source>Simulated</Source>", true},
      {"<Source></Source>", true},
      {"", true},
  };
  for (const auto& [source, notSimulated] : cases) {
    SCOPED_TRACE(source);
    node->answers["get BoardID0/DeviceEEPROM0 read"] = {
        0, std::string("<D><DisplayName>Box</DisplayName><Model>P1</Model><Version>3</Version>") +
               "<SerialNumber>7</SerialNumber>" + source + "</D>"};
    std::string displayName, model, version, serial;
    bool flag = !notSimulated;
    EXPECT_EQ(layer->readDeviceEeprom(0, displayName, model, version, serial, flag), 0);
    EXPECT_EQ(flag, notSimulated);
    EXPECT_EQ(Lines({displayName, model, version, serial}), (Lines{"Box", "P1", "3", "7"}));
  }
}

}  // namespace
}  // namespace exq
