// The structural check on the built-in template and on small changes to it:
// the required children by path, the simulation mode values, and the
// entries of the simulated system with their keys.
#include "exq/korva_cfg_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "exq/korva_cfg_handler.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

using Change = std::function<void(pugi::xml_document&)>;

// A path that matches nothing fails the test here. Without that, a mistyped path would leave the
// template unchanged, and a case expected to be valid would pass without testing its change.
pugi::xml_node nodeAt(pugi::xml_document& document, const std::string& path) {
  const pugi::xml_node node = xpugi::selectNode(document, path).node();
  EXPECT_TRUE(node) << path;
  return node;
}

// Only builds the change; it runs later, in the test body, on that test's own document. The path
// is therefore captured by value, as the parameter is gone by then.
Change removing(std::string path) {
  return [path](pugi::xml_document& document) {
    const pugi::xml_node node = nodeAt(document, path);
    // pugixml removes a node through its parent, and the whole subtree goes with it.
    node.parent().remove_child(node);
  };
}

Change settingText(std::string path, std::string text) {
  // Setting an empty text keeps the element, so this gives the "present but empty" cases, whereas
  // removing gives the "missing" ones.
  return [path, text](pugi::xml_document& document) { nodeAt(document, path).text().set(text.c_str()); };
}

Change appending(std::string path, std::string fragment) {
  return [path, fragment](pugi::xml_document& document) {
    pugi::xml_document part;
    // ASSERT works here because the lambda returns void, but it leaves only the lambda: the test
    // goes on to check the unchanged document, with the failure recorded.
    ASSERT_TRUE(part.load_string(fragment.c_str())) << fragment;
    // The nodes belong to the local document, which is destroyed on return, so they have to be
    // copied into the target.
    for (pugi::xml_node node : part.children()) nodeAt(document, path).append_copy(node);
  };
}

const std::string kBoards = "/vmpxi_api_config/Configuration/Simulation/SimulatedBoards";
const std::string kEnclosures = "/vmpxi_api_config/Configuration/Simulation/SimulatedEnclosures";

// Wraps the values in an ID0 element, since the names starting with ID are what makes a child of
// the section an entry to be judged.
Change boardEntry(const std::string& inside) { return appending(kBoards, "<ID0>" + inside + "</ID0>"); }
Change enclosureEntry(const std::string& inside) { return appending(kEnclosures, "<ID0>" + inside + "</ID0>"); }

// The enclosure and slot number that the board cases build on. An entry with only these and a
// short KEY is valid, while one lacking the slot number is not.
const std::string kPlaces = "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
// Built from kPlaces, so it has to be defined after it. The two values added here may be missing
// from an entry, but a revision that is present must not be empty.
const std::string kBoardValues = kPlaces + "<FWRevision>0010</FWRevision><SerialNumber>S</SerialNumber>";
// Both strings go in as they are, without escaping, so attribute values are written in single
// quotes and must not contain markup characters.
std::string boardKey(const std::string& attributes, const std::string& children) {
  return "<KEY " + attributes + ">" + children + "</KEY>";
}
// The attributes are not equally strict: a key without BaseModel fails, while ConVersion may be
// left out but not left empty.
const std::string kKeyAttributes = "BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' ConVersion='0'";
// ConBv is left out on purpose, so that cases can add it filled or empty or omit it; all three are
// valid. An empty DisplayName is not.
const std::string kKeyNames = "<FamilyName>F</FamilyName><Type>T</Type><DisplayName>D</DisplayName>";

// A complete key in which only the slot count varies: "4" is accepted, "four" is rejected because
// the value must be an integer.
std::string enclosureKey(const std::string& slotCount) {
  return "<KEY EncName='01FFFFF0'><Name>N</Name><SubVersion>0</SubVersion><UserSlotCnt>" + slotCount +
         "</UserSlotCnt><SlotNoOffset>0</SlotNoOffset><StarHubSlot>0</StarHubSlot><SystemInfo/></KEY>";
}
// Leaves out EncVersion, so that each case can append it with a value or empty.
const std::string kEnclosureValues = "<SerialNumber>1</SerialNumber><UserData>u</UserData><EncType>1</EncType>";

// One change to the template and the verdict expected after it. The text in `what` also becomes
// the test's name, so it has to stay unique once blanks and punctuation have turned into
// underscores.
struct Case {
  const char* what;
  Change change;
  bool valid;
};

class ConfigurationCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ConfigurationCheck, JudgesTheTemplateChangedSo) {
  pugi::xml_document document;
  // Comments are kept as nodes here, so the check also has to cope with them between the elements;
  // the default flags would drop them.
  ASSERT_TRUE(document.load_string(kKorvaCfgTemplate, pugi::parse_default | pugi::parse_comments));
  GetParam().change(document);
  // The template alone is valid, as the first case shows, so a rejection comes from the one change
  // made to it.
  EXPECT_EQ(KorvaCfgCheck().check(document), GetParam().valid);
}

// Many cases come in pairs that differ in one detail, to pin down which part decides. An unknown
// child such as Rack is rejected among the enclosures but accepted among the boards. For the
// scale, "+80" passes, "+-80" and "80%" do not, and 2147483648 fails as it is one more than a
// signed 32-bit integer holds. An optional value may be missing, yet is often rejected when
// present and empty; ConBv and an enclosure's UserData may be both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationCheck,
    ::testing::Values(
        Case{"the template", [](pugi::xml_document&) {}, true},
        Case{"no command log", removing("/vmpxi_api_config/Configuration/Logger/CmdLogFile"), false},
        Case{"documentation logger without a value", removing("/vmpxi_api_config/Definition/Logger/LogAppend"), true},
        Case{"no misc section", removing("/vmpxi_api_config/Configuration/Misc"), false},
        Case{"no result type", removing("/vmpxi_api_config/Configuration/Misc/ResultType"), false},
        Case{"no definition", removing("/vmpxi_api_config/Definition"), false},
        Case{"no simulated boards", removing(kBoards), false},
        Case{"a nested configuration is checked too",
             appending("/vmpxi_api_config/Definition", "<Configuration><Logger/></Configuration>"), false},
        Case{"mode in lower case",
             settingText("/vmpxi_api_config/Configuration/Simulation/SimulationMode", "simmode_off"), false},
        Case{"mode with blanks",
             settingText("/vmpxi_api_config/Configuration/Simulation/SimulationMode", " SIMMODE_FORCE "), true},
        Case{"mode empty", settingText("/vmpxi_api_config/Configuration/Simulation/SimulationMode", ""), false},
        Case{"enclosure section child not an entry", appending(kEnclosures, "<Rack/>"), false},
        Case{"board section child not an entry", appending(kBoards, "<Rack/>"), true},
        Case{"scale with percent", settingText(kBoards + "/AIScale", "80%"), false},
        Case{"scale out of range", settingText(kBoards + "/AIScale", "2147483648"), false},
        Case{"scale with plus", settingText(kBoards + "/AIScale", "+80"), true},
        Case{"scale with two signs", settingText(kBoards + "/AIScale", "+-80"), false},
        Case{"board without key", boardEntry(kBoardValues), true},
        Case{"board with empty revision", boardEntry(kPlaces + "<FWRevision/><SerialNumber>S</SerialNumber>"), false},
        // What the explorer writes besides the library's needs is optional.
        Case{"board without serial", boardEntry(kPlaces + "<FWRevision>0010</FWRevision>"), true},
        Case{"board as the library's documentation writes it",
             boardEntry("<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>" +
                        kPlaces),
             true},
        Case{"board without slot", boardEntry("<EncNumber>0</EncNumber><FWRevision>1</FWRevision>"), false},
        Case{"board key without model", boardEntry(boardKey("BaseVersion='01000' ConModel='FFFFFFFF'", "") + kPlaces),
             false},
        Case{"board slot no integer",
             boardEntry("<EncNumber>0</EncNumber><SlotNumber>two</SlotNumber><FWRevision>1</FWRevision>"
                        "<SerialNumber>S</SerialNumber>"),
             false},
        Case{"board key complete", boardEntry(boardKey(kKeyAttributes, kKeyNames + "<ConBv>B</ConBv>") + kBoardValues),
             true},
        Case{"board key with empty ConBv", boardEntry(boardKey(kKeyAttributes, kKeyNames + "<ConBv/>") + kBoardValues),
             true},
        Case{"board key without ConBv", boardEntry(boardKey(kKeyAttributes, kKeyNames) + kBoardValues), true},
        Case{"board key with empty display name",
             boardEntry(boardKey(kKeyAttributes, "<FamilyName>F</FamilyName><Type>T</Type><DisplayName/><ConBv/>") +
                        kBoardValues),
             false},
        Case{"board key without ConVersion",
             boardEntry(boardKey("BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF'",
                                 kKeyNames + "<ConBv/>") +
                        kBoardValues),
             true},
        Case{"board key with empty ConVersion",
             boardEntry(boardKey("BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' ConVersion=''", "") +
                        kBoardValues),
             false},
        Case{"an ID with letters is an entry", appending(kBoards, "<IDab><FWRevision/></IDab>"), false},
        Case{"enclosure complete", enclosureEntry(enclosureKey("4") + kEnclosureValues + "<EncVersion>2</EncVersion>"),
             true},
        Case{"enclosure without key", enclosureEntry(kEnclosureValues + "<EncVersion>2</EncVersion>"), true},
        Case{"enclosure with empty version", enclosureEntry(enclosureKey("4") + kEnclosureValues + "<EncVersion/>"),
             false},
        Case{"enclosure with empty user data",
             enclosureEntry("<SerialNumber>1</SerialNumber><UserData/><EncType>1</EncType><EncVersion>2</EncVersion>"),
             true},
        Case{"enclosure without user data",
             enclosureEntry("<SerialNumber>1</SerialNumber><EncType>1</EncType><EncVersion>2</EncVersion>"), true},
        Case{"enclosure as the library's documentation writes it", enclosureEntry("<KEY EncName='01FFFFF0'/>"), true},
        Case{"enclosure slot count a word",
             enclosureEntry(enclosureKey("four") + kEnclosureValues + "<EncVersion>2</EncVersion>"), false},
        Case{"enclosure key without name",
             enclosureEntry("<KEY EncName='01FFFFF0'><SubVersion>0</SubVersion><UserSlotCnt>4</UserSlotCnt>"
                            "<SlotNoOffset>0</SlotNoOffset><StarHubSlot>0</StarHubSlot><SystemInfo/></KEY>" +
                            kEnclosureValues + "<EncVersion>2</EncVersion>"),
             true},
        Case{"enclosure key with empty name",
             enclosureEntry("<KEY EncName='01FFFFF0'><Name/></KEY>" + kEnclosureValues), false},
        Case{"enclosure key without model",
             enclosureEntry("<KEY><Name>N</Name><SubVersion>0</SubVersion><UserSlotCnt>4</UserSlotCnt>"
                            "<SlotNoOffset>0</SlotNoOffset><StarHubSlot>0</StarHubSlot><SystemInfo/></KEY>" +
                            kEnclosureValues + "<EncVersion>2</EncVersion>"),
             false}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores in these names, so "no command log"
      // becomes "no_command_log". The cast is needed because isalnum is undefined for negative
      // char values.
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(ConfigurationCheckAgain, AValidDocumentPassesAfterAnInvalidOne) {
  // The same object is used for both documents, unlike in the cases above, so a failure remembered
  // from the first one would show up in the second.
  KorvaCfgCheck check;
  pugi::xml_document invalid;
  ASSERT_TRUE(invalid.load_string("<vmpxi_api_config><Configuration/></vmpxi_api_config>"));
  EXPECT_FALSE(check.check(invalid));
  pugi::xml_document valid;
  ASSERT_TRUE(valid.load_string(kKorvaCfgTemplate));
  EXPECT_TRUE(check.check(valid));
}

TEST(ConfigurationCheckAgain, DocumentsWithoutKnownElementsPass) {
  pugi::xml_document other;
  // The ID0 entry is not what fails here, as the second document holds the same one below Other
  // and passes.
  ASSERT_TRUE(other.load_string("<Simulation><ID0/></Simulation>"));
  // A Simulation element lacking its sections is judged wherever it stands.
  EXPECT_FALSE(KorvaCfgCheck().check(other));
  // Loading again discards the previous content, so nothing of the Simulation element is left for
  // this check.
  ASSERT_TRUE(other.load_string("<Other><ID0/></Other>"));
  EXPECT_TRUE(KorvaCfgCheck().check(other));
}

}  // namespace
}  // namespace exq
