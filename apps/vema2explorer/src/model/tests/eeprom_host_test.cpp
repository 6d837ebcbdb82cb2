// The EEPROM maintenance through the assembled device library, as the main
// window's backup and restore workers call it: the model started on the two
// simulated 4130 LV boards, a backup of board 0, its restore and the
// identification read.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

#include "exq/system_model.h"
#include "node_test_support.h"
#include "scratch_folder.h"

namespace exq {
namespace {

namespace fs = std::filesystem;

class EepromHostTest : public korvanet_test::DeviceLibraryTest {};

TEST_F(EepromHostTest, ABackupRestoredOntoItsBoard) {
  SystemModel started(false);
  // The backup and its restore are checked, not the boards' bus pace.
  started.setEmulatedTimes(false);
  ASSERT_EQ(started.initLocalSystem(true), 0);
  IfSystemModel& model = started;
  EXPECT_EQ(fs::path(model.getConfigFolder()), fs::path(korvanet_test::privateLibraryFolder()));

  exq_test::ScratchFolder folder;
  ASSERT_EQ(model.backupBaseEeprom(0, folder.path().string()), 0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder.path())) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string backup = exq_test::readFile(files[0].string());
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(backup.c_str())) << backup;
  const pugi::xml_node info = document.child("BaseEEPROM").child("BoardInfo");
  const std::string serial = info.child_value("SerialNumber");
  EXPECT_EQ(files[0].filename().string(), "Baseeeprom_Brd0_" +
                                              std::string(document.child("BaseEEPROM").attribute("Name").value()) +
                                              "_" + (serial.empty() ? "NoSerial" : serial) + ".xml");

  EXPECT_EQ(model.restoreBaseEeprom(0, backup), 0);
  std::string name, boardModel, version, readSerial;
  bool fromEeprom = true;
  EXPECT_LE(model.readBaseEeprom(0, name, boardModel, version, readSerial, fromEeprom), 0);
  EXPECT_EQ(boardModel, pugi::xml_node(info).child_value("BaseModel"));
  EXPECT_FALSE(boardModel.empty());
  EXPECT_EQ(readSerial, serial);

  // A new serial number: the old content is kept in the configuration
  // folder, the board reads the new one.
  ASSERT_EQ(model.writeBaseEeprom(0, "S-NEW", "", boardModel, version), 0);
  pugi::xml_document kept;
  ASSERT_TRUE(kept.load_file((fs::path(model.getConfigFolder()) / files[0].filename()).c_str()));
  EXPECT_EQ(std::string(kept.child("BaseEEPROM").child("BoardInfo").child_value("SerialNumber")), serial);
  EXPECT_LE(model.readBaseEeprom(0, name, boardModel, version, readSerial, fromEeprom), 0);
  EXPECT_EQ(readSerial, "S-NEW");

  // The same backup claiming another model is not let onto the board.
  info.child("BaseModel").text().set((boardModel + "9").c_str());
  std::ostringstream otherModel;
  document.save(otherModel);
  EXPECT_EQ(model.restoreBaseEeprom(0, otherModel.str()), 4006);
  EXPECT_EQ(model.restoreBaseEeprom(0, "<ConEEPROM/>"), 4006);
}

}  // namespace
}  // namespace exq
