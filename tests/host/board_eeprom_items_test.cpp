// The EEPROM document file items of a simulated 4130 LV through the
// exports: a file setter stores only into a found board, and a file name
// does not climb out of its folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

class BoardEEPromFiles : public StartedSimulated4130Lv {};

TEST_F(BoardEEPromFiles, AFileSetterStoresIntoAFoundBoardOnly) {
  const std::filesystem::path file = root() / "base.xml";
  std::ofstream(file) << "<BaseEEProm><BoardInfo/><SelfCal/></BaseEEProm>";
  const struct {
    const char* target;
    int result;
  } cases[] = {{"BoardId1", ERR_BOARD_NO_NOT_VALID},
               {"BoardId100", ERR_BOARD_NO_NOT_VALID},
               {"BoardIdAll", ERR_INVALID_BOARD_NO}};
  for (const auto& c : cases)
    for (const char* item : {"baseeepromfile", "coneepromfile"})
      EXPECT_EQ(setText(c.target, item, file.string()), c.result) << c.target << " " << item;
  for (const char* name : {"..\\x", "../x"}) EXPECT_EQ(setText("BoardId0", "baseeepromfile", name), ERR_PARAM_INVALID);
  ASSERT_EQ(setText("BoardId0", "baseeepromfile", file.string()), 0);
  const TextAnswer selfCal = getText("BoardId0", "baseeepromselfcal");
  EXPECT_EQ(selfCal.result, 0);
  EXPECT_NE(selfCal.text.find("<BaseEEProm><SelfCal/><Source>E2PROM</Source></BaseEEProm>"), std::string::npos)
      << "the file is split as the text is: " << selfCal.text;
}

}  // namespace
}  // namespace korva_host
