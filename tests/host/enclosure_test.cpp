// The enclosure commands as a host sees them: "EnclosureId<n>" targets and
// their items on enclosures that the configuration document simulates, and
// on an enclosure whose identification is kept in the registry.
#include "sim_support.h"

namespace korva_host {
namespace {

// The DescribedIdentification cases expect this name, type 1 and version 2, and the RefusedChange
// cases expect the same three to survive a refusal. A change here has to be made in both lists.
const std::string kFirstEnclosure =
    "<KEY EncName='1A2B3C40'><UserSlotCnt>8</UserSlotCnt><SlotNoOffset>1</SlotNoOffset></KEY>"
    "<SerialNumber>12</SerialNumber><EncType>1</EncType><EncVersion>2</EncVersion>";
// EncType and EncVersion are left out on purpose: the cases that read them as -1 depend on it. The
// name's leading zeros show that readings keep all eight digits.
const std::string kSecondEnclosure = "<KEY EncName='0000BEE0'/><UserData>CAFE</UserData>";

// Written without whitespace between the elements, because the test looks for this exact text
// inside the document it reads back.
const std::string kPropertyDocument =
    "<EnclosureProperties><EnclosureInfo><SerialNumber>00001234</SerialNumber><UserData>ABCD</UserData>"
    "</EnclosureInfo></EnclosureProperties>";

// Derived parameterised suites inherit this SetUp, so each case starts the library for itself and
// a change made by one case is not what the next one reads.
class SimulatedEnclosures : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The order gives the numbers: the first entry answers as EnclosureId0, the second as
    // EnclosureId1.
    writeConfiguration(twoSimulatedBoards(simulatedEnclosures({kFirstEnclosure, kSecondEnclosure})));
    ASSERT_TRUE(started(start()));
  }
};

TEST_F(SimulatedEnclosures, EnclosureCountIsTheNumberOfDescribedEnclosures) {
  TextAnswer count = getText("system", "EnclosureCount");
  EXPECT_EQ(count.result, 0);
  EXPECT_EQ(count.text, "2");
}

struct Reading {
  const char* target;
  const char* item;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Reading.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Reading& r, std::ostream* os) { printCase(os, {r.target, r.item}); }

// WithParamInterface rather than TestWithParam, since the fixture already has ::testing::Test as a
// base through HostTest and must not gain a second one.
class DescribedIdentification : public SimulatedEnclosures, public ::testing::WithParamInterface<Reading> {};

TEST_P(DescribedIdentification, ReadsAsDescribed) {
  TextAnswer answer = getText(GetParam().target, GetParam().item);
  EXPECT_EQ(answer.result, 0) << GetParam().target << " " << GetParam().item;
  EXPECT_EQ(answer.text, GetParam().text) << GetParam().target << " " << GetParam().item;
}

INSTANTIATE_TEST_SUITE_P(
    Items, DescribedIdentification,
    ::testing::Values(Reading{"EnclosureId0", "EncName", "1A2B3C40"}, Reading{"EnclosureId0", "EncType", "1"},
                      Reading{"EnclosureId0", "EncVersion", "2"}, Reading{"EnclosureId1", "EncName", "0000BEE0"},
                      // Missing type and version read as -1.
                      Reading{"EnclosureId1", "EncType", "-1"}, Reading{"EnclosureId1", "EncVersion", "-1"},
                      // Targets and items compare without case.
                      Reading{"ENCLOSUREID1", "encname", "0000BEE0"}));

// Numbers start at 0, so with two enclosures 2 is the first one refused. "1" would be an
// acceptable name, which leaves the number as the reason for the refusal, and the text and XML
// calls agree on the code.
TEST_F(SimulatedEnclosures, AnEnclosureBeyondTheCountIsNotValid) {
  EXPECT_EQ(getText("EnclosureId2", "EncName").result, ERR_ENCLOSURE_NO_NOT_VALID);
  EXPECT_EQ(setText("EnclosureId2", "EncName", "1"), ERR_ENCLOSURE_NO_NOT_VALID);
  EXPECT_EQ(getXml("EnclosureId2/EncProperties", "EnclosureInfo").result, ERR_ENCLOSURE_NO_NOT_VALID);
}

// One record serves two suites: `value` is what the host writes, `readBack` what the same item
// must answer afterwards, whether the write was accepted or refused.
struct Change {
  const char* item;
  const char* value;
  const char* readBack;
};

void PrintTo(const Change& c, std::ostream* os) { printCase(os, {c.item, c.value}); }

class IdentificationChange : public SimulatedEnclosures, public ::testing::WithParamInterface<Change> {};

TEST_P(IdentificationChange, ReadsBackInItsOwnForm) {
  ASSERT_EQ(setText("EnclosureId0", GetParam().item, GetParam().value), 0) << GetParam().item;
  TextAnswer answer = getText("EnclosureId0", GetParam().item);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text, GetParam().readBack) << GetParam().item;
}

// Names and options are taken as hexadecimal with or without 0x and come back as eight upper-case
// digits: "0x10" gives "00000010", "ff" gives "000000FF". Type and version are decimal, so "+4"
// comes back as "4". Type 15 is the highest accepted, and DisplayName is kept as written.
INSTANTIATE_TEST_SUITE_P(Items, IdentificationChange,
                         ::testing::Values(Change{"EncName", "1a2b3c4d", "1A2B3C4D"},
                                           Change{"EncName", "0x10", "00000010"}, Change{"EncOption", "ff", "000000FF"},
                                           Change{"EncType", "15", "15"}, Change{"EncVersion", "+4", "4"},
                                           Change{"DisplayName", "Rack A", "Rack A"}));

class RefusedChange : public SimulatedEnclosures, public ::testing::WithParamInterface<Change> {};

// `readBack` is the described value that must survive the refusal.
TEST_P(RefusedChange, IsInvalidAndChangesNothing) {
  EXPECT_EQ(setText("EnclosureId0", GetParam().item, GetParam().value), ERR_PARAM_INVALID) << GetParam().item;
  EXPECT_EQ(getText("EnclosureId0", GetParam().item).text, GetParam().readBack) << GetParam().item;
}

// The whole text must be a number: "3x" is not cut to 3, "2.0" is not taken as 2, and an empty
// text does not count as 0. Type 16 is the first value that needs a fifth bit.
INSTANTIATE_TEST_SUITE_P(Items, RefusedChange,
                         ::testing::Values(Change{"EncName", "xyz", "1A2B3C40"}, Change{"EncName", "", "1A2B3C40"},
                                           Change{"EncType", "3x", "1"}, Change{"EncType", "", "1"},
                                           // the image holds four bits of type
                                           Change{"EncType", "16", "1"}, Change{"EncType", "-3", "1"},
                                           Change{"EncVersion", "2.0", "2"}));

// RegenXML and StoreData cannot be read, SYNC and MaxUserData cannot be written. Reading Clear is
// refused too, but with a code of its own.
TEST_F(SimulatedEnclosures, RowsWithoutHandlerForTheDirectionAreInvalidCommands) {
  EXPECT_EQ(getText("EnclosureId0", "RegenXML").result, ERR_COMMAND_INVALID);
  EXPECT_EQ(getText("EnclosureId0", "StoreData").result, ERR_COMMAND_INVALID);
  EXPECT_EQ(setText("EnclosureId0", "SYNC", "PTP"), ERR_COMMAND_INVALID);
  EXPECT_EQ(setText("EnclosureId0", "MaxUserData", "2"), ERR_COMMAND_INVALID);
  EXPECT_EQ(getText("EnclosureId0", "Clear").result, ERR_NOT_SUPPORTED_FUNCTION);
}

// No description document is generated without the enclosure listings (so
// the test runs on a copy of the library with none beside it); a host can
// give one, and both interfaces then read and change it.
TEST_F(SimulatedEnclosures, PropertyDocumentIsAbsentUntilAHostSetsOne) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY)) return;
  // The same absence has two codes: ERR_PARAM_INVALID from the text item, ERR_INTERNAL_ERROR from
  // the XML call.
  EXPECT_EQ(getText("EnclosureId0", "enclosureproperties").result, ERR_PARAM_INVALID);
  EXPECT_EQ(getXml("EnclosureId0/EncProperties", "EnclosureInfo/UserData").result, ERR_INTERNAL_ERROR);
  // The root element is not closed, so the text is no well-formed document and is refused.
  EXPECT_EQ(setText("EnclosureId0", "enclosureproperties", "<EnclosureProperties>"), ERROR_BASE_EEPROM_READ);

  ASSERT_EQ(setText("EnclosureId0", "enclosureproperties", kPropertyDocument), 0);
  TextAnswer document = getText("EnclosureId0", "enclosureproperties");
  EXPECT_EQ(document.result, 0);
  // A search instead of a comparison allows the library to add text around the document, while the
  // document itself must come back character for character.
  EXPECT_NE(document.text.find(kPropertyDocument), std::string::npos) << document.text;

  TextAnswer userData = getXml("EnclosureId0/EncProperties", "EnclosureInfo/UserData");
  EXPECT_EQ(userData.result, 0);
  EXPECT_EQ(userData.text, "ABCD");
  // Target and item together form the path, so it may be split at either place: this reaches the
  // element read above as "EnclosureInfo/UserData". Reading the change through the text item shows
  // that both interfaces work on one document.
  ASSERT_EQ(setXml("EnclosureId0/EncProperties/EnclosureInfo", "UserData", "0102"), 0);
  EXPECT_NE(getText("EnclosureId0", "enclosureproperties").text.find("<UserData>0102</UserData>"), std::string::npos);
  // The other enclosure still has none.
  EXPECT_EQ(getXml("EnclosureId1/EncProperties", "EnclosureInfo").result, ERR_INTERNAL_ERROR);
}

TEST_F(SimulatedEnclosures, OptionValuesAreSetReadAndCleared) {
  ASSERT_EQ(setText("EnclosureId0/options", "Sync", "3"), 0);
  TextAnswer sync = getText("EnclosureId0/options", "Sync");
  EXPECT_EQ(sync.result, 0);
  EXPECT_EQ(sync.text, "3");
  // A value that is no number gives ERR_INTERNAL_EXCEPTION here, not the ERR_PARAM_INVALID of the
  // identification items.
  EXPECT_EQ(setText("EnclosureId0/options", "Sync", "three"), ERR_INTERNAL_EXCEPTION);

  ASSERT_EQ(setText("EnclosureId0/options", "clear", ""), 0);
  sync = getText("EnclosureId0/options", "Sync");
  // A cleared option reads as a warning with empty text, not as "0".
  EXPECT_EQ(sync.result, WARNING_UNMAPPABLE_VALUE);
  EXPECT_EQ(sync.text, "");
}

// Having no enclosures is a valid state: the count succeeds with "0", and number 0 is then already
// beyond it.
TEST_F(HostTest, ForcedSimulationWithoutDescribedEnclosuresCountsNone) {
  writeConfiguration(twoSimulatedBoards());
  ASSERT_TRUE(started(start()));
  TextAnswer count = getText("system", "EnclosureCount");
  EXPECT_EQ(count.result, 0);
  EXPECT_EQ(count.text, "0");
  EXPECT_EQ(getText("EnclosureId0", "EncName").result, ERR_ENCLOSURE_NO_NOT_VALID);
}

// Without simulation and without boards the enclosure comes from the
// stored identification.
class StoredEnclosure : public HostTest {
 protected:
  void startWithoutSimulation() {
    writeConfiguration("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>");
    Start s = start();
    ASSERT_TRUE(started(s));
    // With no board found, the enclosure these tests see cannot have come from one.
    ASSERT_EQ(s.boards, 0);
  }
  // A stored image that does not decode.
  void storeUndecodableImage() { writeEnclosureInfoValue(root(), std::vector<uint8_t>(256, 0xA5)); }
  // Enclosure 0 made storable: a name, type 1 of layout version 0 and a
  // description document with serial number and user data.
  void describeStorableEnclosure(const std::string& userData) {
    // These calls need a started library that lists enclosure 0. `userData` is hexadecimal text,
    // two digits a byte: "ABCD" is two bytes, while "ABC" leaves half a byte over.
    ASSERT_EQ(setText("EnclosureId0", "EncName", "01020340"), 0);
    ASSERT_EQ(setText("EnclosureId0", "EncType", "1"), 0);
    ASSERT_EQ(setText("EnclosureId0", "EncVersion", "0"), 0);
    ASSERT_EQ(setText("EnclosureId0", "enclosureproperties",
                      "<EnclosureProperties><EnclosureInfo><SerialNumber>00001234</SerialNumber><UserData>" + userData +
                          "</UserData></EnclosureInfo></EnclosureProperties>"),
              0);
  }
};

// An image that does not decode fails neither the start nor the reading: EncName answers with
// result 0, and only the name FFFFFFF1 tells that the enclosure is unidentified.
TEST_F(StoredEnclosure, AnUndecodableStoredImageGivesOneUnidentifiedEnclosure) {
  storeUndecodableImage();
  startWithoutSimulation();
  TextAnswer count = getText("system", "EnclosureCount");
  EXPECT_EQ(count.result, 0);
  EXPECT_EQ(count.text, "1");
  TextAnswer name = getText("EnclosureId0", "EncName");
  EXPECT_EQ(name.result, 0);
  EXPECT_EQ(name.text, "FFFFFFF1");
  EXPECT_EQ(getText("EnclosureId1", "EncName").result, ERR_ENCLOSURE_NO_NOT_VALID);
}

TEST_F(StoredEnclosure, StoredIdentificationIsReadAtTheNextStart) {
  ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
  storeUndecodableImage();
  startWithoutSimulation();
  describeStorableEnclosure("ABCD");
  ASSERT_EQ(setText("EnclosureId0", "StoreData", ""), 0);

  // The restart drops what the first run held, so the values read below must come from the stored
  // image. They differ from the seeded one, which would give the name FFFFFFF1.
  stop();
  startWithoutSimulation();
  EXPECT_EQ(getText("EnclosureId0", "EncName").text, "01020340");
  EXPECT_EQ(getText("EnclosureId0", "EncType").text, "1");
  EXPECT_EQ(getText("EnclosureId0", "EncVersion").text, "0");
}

// The steps match the test above except that KORVA_PLAT_ELEVATED is not set. Describing the
// enclosure still succeeds; only StoreData is refused.
TEST_F(StoredEnclosure, StoringNeedsAdministratorRights) {
  storeUndecodableImage();
  startWithoutSimulation();
  describeStorableEnclosure("ABCD");
  EXPECT_EQ(setText("EnclosureId0", "StoreData", ""), ERROR_EEPROM_WRITE_FAILED_ADMIN_ONLY);
}

TEST_F(StoredEnclosure, UserDataOfAnOddLengthIsNotStored) {
  ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
  storeUndecodableImage();
  // Read before the start, so the comparison at the end covers starting and describing as well as
  // the refused StoreData.
  const std::string before = readFile(enclosureInfoValueFile(root()));
  startWithoutSimulation();
  // The document with three digits is accepted here; the length is refused only when it is to be
  // stored. Rights are granted above, so they cannot be the cause.
  describeStorableEnclosure("ABC");
  EXPECT_EQ(setText("EnclosureId0", "StoreData", ""), ERR_INVALID_VALUE);
  EXPECT_EQ(readFile(enclosureInfoValueFile(root())), before);
}

TEST_F(StoredEnclosure, ClearRemovesTheStoredCopy) {
  ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
  storeUndecodableImage();
  startWithoutSimulation();
  EXPECT_EQ(setText("EnclosureId0", "Clear", ""), 0);
  // The value itself must be gone, not just emptied. It existed before, as storeUndecodableImage
  // wrote it.
  EXPECT_FALSE(std::filesystem::exists(enclosureInfoValueFile(root())));
}

}  // namespace
}  // namespace korva_host
