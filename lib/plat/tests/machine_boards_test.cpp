// The PCI functions of the machine description: hardware IDs, the boards
// behind them and the answers to a description that does not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "korva_test/plat_root.h"
#include "plat/devices.h"

namespace {

using plat::PciFunctionEntry;

// Feeds XML machine descriptions to the parsers for PCI functions and services and compares the
// entries or the error text they give. Small helpers wrap device and board fragments into a
// complete document, so a case spells out little more than what it tests. A parse that fails
// returns false, empties the output list and names the fault in the error string. The last test
// goes through the file under the platform root instead of a string.
std::string machine(const std::string& devices) { return "<machine>" + devices + "</machine>"; }

// Four devices: a PCI function with a full board, an ACPI device, a PCI function in lower case
// with a sparse board, and a PCI function without a board. The ampersands of the instance paths
// are escaped because they stand in XML attributes.
const char kTwoBoards[] =
    "<device instance='PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10' "
    "bus='0x12' address='0x50001' service='korva'>"
    "<board><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber><FWRevision>0x1234</FWRevision>"
    "<CANDataFile> frames.can </CANDataFile><NMEADataFile>gnss.nmea</NMEADataFile></board></device>"
    "<device instance='ACPI\\PNP0A08\\1'/>"
    "<device instance='pci\\ven_1172&amp;dev_0006\\4&amp;2' present='false'>"
    "<board><KEY BaseModel='02000001'/><SlotNumber>3</SlotNumber></board></device>"
    "<device instance='PCI\\VEN_1172&amp;DEV_0DE5\\5'/>";

TEST(MachineBoards, ListsThePciFunctionsWithTheirBoardsInFileOrder) {
  std::vector<PciFunctionEntry> functions;
  std::string error;
  ASSERT_TRUE(plat::parsePciFunctions(machine(kTwoBoards), functions, error)) << error;
  // Three of the four devices are listed; the ACPI one is passed over without an error.
  ASSERT_EQ(functions.size(), 3u);

  const PciFunctionEntry& first = functions[0];
  // The hardware ID is the instance path without its last part: the piece after the second
  // backslash is dropped and the escaped ampersands are plain again.
  EXPECT_EQ(first.hardwareId, "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01");
  EXPECT_EQ(first.bus, 0x12u);
  EXPECT_EQ(first.address, 0x50001u);
  EXPECT_EQ(first.service, "korva");
  ASSERT_TRUE(first.board);
  // The KEY attributes are hexadecimal without a prefix, so BaseVersion '01000' is 0x1000 and not
  // one thousand.
  EXPECT_EQ(first.board->baseModel, 0x02000001u);
  EXPECT_EQ(first.board->baseVersion, 0x01000u);
  EXPECT_EQ(first.board->conModel, 0xFFFFFFFFu);
  EXPECT_EQ(first.board->featureSet, 0u);
  EXPECT_EQ(first.board->encNumber, 0);
  EXPECT_EQ(first.board->slotNumber, 2);
  EXPECT_EQ(first.board->fwRevision, 0x1234u);
  // The blanks around the name in the XML are trimmed.
  EXPECT_EQ(first.board->canDataFile, "frames.can");
  EXPECT_EQ(first.board->nmeaDataFile, "gnss.nmea");

  // What is not given reads as the configuration's reader takes it.
  const PciFunctionEntry& second = functions[1];
  // The lower-case prefix is still recognised as PCI, and the ID keeps the spelling of the file.
  EXPECT_EQ(second.hardwareId, "pci\\ven_1172&dev_0006");
  EXPECT_FALSE(second.present);
  ASSERT_TRUE(second.board);
  // The defaults differ by field: an absent key attribute becomes all ones, an absent enclosure
  // number -1, an absent firmware revision 0 and an absent data file an empty name.
  EXPECT_EQ(second.board->baseVersion, 0xFFFFFFFFu);
  EXPECT_EQ(second.board->featureSet, 0xFFFFFFFFu);
  EXPECT_EQ(second.board->encNumber, -1);
  EXPECT_EQ(second.board->slotNumber, 3);
  EXPECT_EQ(second.board->fwRevision, 0u);
  EXPECT_EQ(second.board->canDataFile, "");
  EXPECT_EQ(second.board->nmeaDataFile, "");

  EXPECT_EQ(functions[2].hardwareId, "PCI\\VEN_1172&DEV_0DE5");
  // A function without a board is still listed; its board is empty, so callers must test it before
  // using it.
  EXPECT_FALSE(functions[2].board);
}

// One faulty description. The text is a std::string because most cases are put together by the
// helpers at run time; name becomes the suffix of the test's name and must be unique within the
// suite.
struct BadDescription {
  const char* name;
  std::string text;
  const char* says;  // a piece of the error text
};

class MachineBoardsRefuse : public ::testing::TestWithParam<BadDescription> {};

TEST_P(MachineBoardsRefuse, AnswersFalseWithTheFaultAndListsNothing) {
  // Starts with one entry, so the empty list below proves that the parser cleared it.
  std::vector<PciFunctionEntry> functions(1);
  std::string error;
  EXPECT_FALSE(plat::parsePciFunctions(GetParam().text, functions, error));
  EXPECT_TRUE(functions.empty());
  // Compares a piece of the message only, so the wording around it can change without breaking the
  // case.
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// The device around the board is well formed, which leaves the board's content as the only
// possible fault.
std::string withBoard(const std::string& board) {
  return machine("<device instance='PCI\\VEN_1172&amp;DEV_0006\\1'><board>" + board + "</board></device>");
}

// The smallest KEY that is accepted: BaseModel is required, the other attributes have defaults.
// Cases that test another element put it first, so they do not fail for a missing key.
const char kKey[] = "<KEY BaseModel='02000001'/>";

// Some cases sit just past a limit: BaseModel '102000001' has nine hexadecimal digits and needs 33
// bits, and secondary_bus '256' is one more than a byte holds. An empty data file element is a
// fault, although leaving the element out is not. The lambda at the end turns each case's name
// into the test name.
INSTANTIATE_TEST_SUITE_P(
    Faults, MachineBoardsRefuse,
    ::testing::Values(
        BadDescription{"NoDocument", "<machine><device", "machine description:"},
        BadDescription{"NoHardwareId", machine("<device instance='PCI\\VEN_1172'/>"), "no hardware ID"},
        BadDescription{"UnknownChild", withBoard(std::string(kKey) + "<SimType>preinit</SimType>"), "'SimType'"},
        BadDescription{"TwiceGiven",
                       withBoard(std::string(kKey) + "<SlotNumber>1</SlotNumber><SlotNumber>2</SlotNumber>"),
                       "SlotNumber twice"},
        BadDescription{"EmptyCanDataFile", withBoard(std::string(kKey) + "<CANDataFile> </CANDataFile>"),
                       "CANDataFile '' does not read"},
        BadDescription{"EmptyNmeaDataFile", withBoard(std::string(kKey) + "<NMEADataFile/>"),
                       "NMEADataFile '' does not read"},
        BadDescription{"NoKey", withBoard("<SlotNumber>1</SlotNumber>"), "no KEY"},
        BadDescription{"NoBaseModel", withBoard("<KEY ConModel='FFFFFFFF'/>"), "no BaseModel"},
        BadDescription{"KeyNotHex", withBoard("<KEY BaseModel='0200000G'/>"), "BaseModel '0200000G'"},
        BadDescription{"KeyTooWide", withBoard("<KEY BaseModel='102000001'/>"), "no hexadecimal 32-bit"},
        BadDescription{"SlotNotNumber", withBoard(std::string(kKey) + "<SlotNumber>two</SlotNumber>"), "'two'"},
        BadDescription{"NegativeEnclosure", withBoard(std::string(kKey) + "<EncNumber>-1</EncNumber>"),
                       "EncNumber '-1'"},
        BadDescription{"BusNotNumber", machine("<device instance='PCI\\VEN_1172&amp;DEV_0006\\1' bus='x'/>"),
                       "bus 'x'"},
        BadDescription{"BoardOffPci", machine("<device instance='ROOT\\X\\1'><board/></device>"),
                       "belongs to a PCI function"},
        BadDescription{"EmptyFilterName",
                       machine("<device instance='PCI\\VEN_12D8&amp;DEV_E110\\1' upperFilters='A,,B'/>"),
                       "upperFilters 'A,,B'"},
        BadDescription{"TrailingFilterComma",
                       machine("<device instance='PCI\\VEN_12D8&amp;DEV_E110\\1' upperFilters='A,'/>"), "empty name"},
        BadDescription{"EmptyHardwareIds", machine("<device instance='PCI\\VEN_12D8&amp;DEV_E110\\1' hardwareIds=''/>"),
                       "hardwareIds ''"},
        BadDescription{"SecondaryBusTooLarge",
                       machine("<device instance='PCI\\VEN_12D8&amp;DEV_E110\\1' secondary_bus='256'/>"),
                       "secondary_bus '256'"},
        BadDescription{"TwoBoards",
                       machine("<device instance='PCI\\VEN_1172&amp;DEV_0006\\1'><board>" + std::string(kKey) +
                               "</board><board/></device>"),
                       "more than one board"}),
    [](const auto& info) { return info.param.name; });

// Absent and empty are different answers: no property at all, or a
// property that lists no filter.
TEST(MachineBoards, UpperFiltersAndHardwareIdsOfAFunction) {
  // filters is optional to keep the two answers apart: nullopt when the attribute is absent, an
  // empty vector when it is there but blank.
  struct Case {
    const char* attributes;
    std::optional<std::vector<std::string>> filters;
    std::vector<std::string> ids;
  };
  // The ID taken from the instance path comes first in each expected list; IDs from the
  // hardwareIds attribute follow it in their given order.
  const std::string first = "PCI\\VEN_12D8&DEV_E110";
  const Case cases[] = {
      {"", std::nullopt, {first}},
      {" upperFilters=''", std::vector<std::string>{}, {first}},
      {" upperFilters='vmencdrv'", std::vector<std::string>{"vmencdrv"}, {first}},
      {" upperFilters='A,vmencdrv,B' hardwareIds='PCI\\VEN_12D8&amp;DEV_E110&amp;REV_02,PCI\\CC_0604'",
       std::vector<std::string>{"A", "vmencdrv", "B"},
       {first, "PCI\\VEN_12D8&DEV_E110&REV_02", "PCI\\CC_0604"}},
  };
  for (const Case& c : cases) {
    std::vector<PciFunctionEntry> functions;
    std::string error;
    ASSERT_TRUE(plat::parsePciFunctions(
        machine(std::string("<device instance='PCI\\VEN_12D8&amp;DEV_E110\\7'") + c.attributes + "/>"), functions,
        error))
        << error;
    ASSERT_EQ(functions.size(), 1u);
    // An optional without a value is not equal to one holding an empty vector, so this comparison
    // fails if the parser mixes the two up.
    EXPECT_EQ(functions[0].upperFilters, c.filters) << c.attributes;
    EXPECT_EQ(functions[0].hardwareIds, c.ids) << c.attributes;
  }
}

TEST(MachineBoards, ServicesAndTheirFaults) {
  std::vector<plat::MachineService> services;
  std::string error;
  ASSERT_TRUE(plat::parseMachineServices(
      "<machine><service name='vmencdrv' driver='vema2' installed='true'/><service name='x' driver='y'/></machine>",
      services, error))
      << error;
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0].name, "vmencdrv");
  EXPECT_EQ(services[0].driver, "vema2");
  EXPECT_TRUE(services[0].installed);
  // The second service has no installed attribute, which reads as false.
  EXPECT_FALSE(services[1].installed);

  // The repeated name is a fault even though the drivers differ, and 'yes' is not taken as a truth
  // value.
  const std::pair<const char*, const char*> bad[] = {
      {"<machine><service name='a'/></machine>", "needs a name and a driver"},
      {"<machine><service name='a' driver='b'/><service name='a' driver='c'/></machine>", "'a' is given twice"},
      {"<machine><service name='a' driver='b' installed='yes'/></machine>", "installed 'yes'"},
  };
  for (const auto& [text, says] : bad) {
    EXPECT_FALSE(plat::parseMachineServices(text, services, error)) << text;
    // On the first pass the list still holds the two services parsed above, so this also checks
    // that a failure clears old entries.
    EXPECT_TRUE(services.empty());
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
}

class MachineBoardsFile : public korva_test::PlatRootFixture {};

TEST_F(MachineBoardsFile, ReadsTheDescriptionUnderTheRootAndNoFileIsNoFunction) {
  std::vector<PciFunctionEntry> functions;
  std::string error;
  // A missing description is a valid, empty machine: the call succeeds and lists nothing.
  EXPECT_TRUE(plat::readPciFunctions(functions, error));
  EXPECT_TRUE(functions.empty());

  std::filesystem::create_directories(root() / "machine");
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // it is read back.
  std::ofstream(plat::machineDescriptionPath()) << machine(kTwoBoards);
  ASSERT_TRUE(plat::readPciFunctions(functions, error)) << error;
  EXPECT_EQ(functions.size(), 3u);
}

}  // namespace
