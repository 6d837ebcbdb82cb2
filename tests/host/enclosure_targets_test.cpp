// Enclosure targets and board XML documents as a host sees them, on the
// simulated enclosures and boards of the configuration document.
#include "HostLibrary.h"

namespace korva_host {
namespace {

constexpr int kEnclosureNoNotValid = 100023;  // ERR_ENCLOSURE_NO_NOT_VALID

class EnclosureTargets : public HostTest {
 protected:
  void startWithTwoEnclosures() {
    writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>"},
                                       "<SimulatedEnclosures>"
                                       "<ID0><KEY EncName='1A2B3C4D'/></ID0>"
                                       "<ID1><KEY EncName='0x00C0FFEE'/></ID1>"
                                       "</SimulatedEnclosures>"));
    ASSERT_EQ(start().boards, -1);
  }
};

TEST_F(EnclosureTargets, SimulatedEnclosuresAnswerTheirNames) {
  startWithTwoEnclosures();
  const struct {
    const char* target;
    int result;
    const char* text;
  } cases[] = {
      {"EnclosureId0", 0, "1A2B3C4D"},
      {"enclosureid1", 0, "00C0FFEE"},
      {"EnclosureId2", kEnclosureNoNotValid, ""},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, "EncName");
    EXPECT_EQ(answer.result, c.result) << c.target;
    EXPECT_EQ(answer.text, c.text) << c.target;
  }
  EXPECT_EQ(getText("System", "EnclosureCount").text, "2");
  EXPECT_EQ(api().DriverDeInit(), 0);
}

TEST_F(EnclosureTargets, XmlDocumentsOfBoardsAndEnclosures) {
  // On a copy of the library without listings beside it.
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY)) return;
  startWithTwoEnclosures();
  const struct {
    const char* target;
    const char* item;
    int result;
  } cases[] = {
      // The documents exist as the board objects and the enclosure manager
      // hold them: without an enclosure listing beside the library no
      // enclosure description is made, so the enclosure's is empty, and the
      // board's EEPROM documents are absent.
      {"EnclosureId0/EncProperties", "name(.)", 100010},
      {"EnclosureId2/EncProperties", "name(.)", kEnclosureNoNotValid},
      {"BoardId0/BaseEEPROM", "name(.)", 100008},
      {"BoardId0/ConEEPROM/BoardInfo", "SerialNumber", 100008},
      {"BoardId1/BaseEEPROM", "name(.)", 100030},
  };
  for (const auto& c : cases) EXPECT_EQ(getXml(c.target, c.item).result, c.result) << c.target;
  EXPECT_EQ(api().DriverDeInit(), 0);
}

}  // namespace
}  // namespace korva_host
