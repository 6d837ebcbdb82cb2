// The device set-up calls the bridge filter updater makes: device lists by
// presence, multi-string properties with their size protocol, the upper
// filter write that needs rights and lands in the description, the restart
// and the INF sections, each journaled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva_test/plat_root.h"
#include "plat/devices.h"
#include "plat/file_version.h"
#include "plat/journal.h"
#include "plat/root.h"

namespace {

using plat::BYTE;
using plat::DWORD;

// Runs the simulated device set-up calls against a small machine description and checks both what
// they return and what they leave on disk. The fixture writes this text below a root folder before
// each of its tests; list() opens a device list over it, and property() and restart() work on
// devices from that list. Tests then compare the description and the journal as text, so the
// spacing, the comment and the attribute order here are part of what is checked.
const char kMachine[] = R"(<machine>
  <!-- the enclosure's bridges -->
  <service name="vmencdrv" driver="vema2" installed="false"/>
  <device instance="PCI\VEN_12D8&amp;DEV_E110\3&amp;1" upperFilters="A,vmencdrv,B" hardwareIds="PCI\CC_0604"/>
  <device instance="PCI\VEN_12D8&amp;DEV_E112\3&amp;2" present="false"/>
  <device instance="PCI\VEN_1172&amp;DEV_0006\4&amp;1" upperFilters=""/>
</machine>
)";

// Binary mode keeps the bytes as they are for exact comparison. A file that does not exist reads
// as empty text, so journal() can be searched before anything was journaled.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds at most one open device list, in set_, which list() replaces and TearDown closes. A device
// entry belongs to the list it was read from, so tests use entries only until their next call of
// list().
class DeviceSetup : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    std::filesystem::create_directories(root() / "machine");
    // The stream is a temporary, closed at the end of the statement, so the description is
    // completely on disk before a test opens a list.
    std::ofstream(plat::machineDescriptionPath()) << kMachine;
  }
  void TearDown() override {
    // set_ is null until the first list() and INVALID_HANDLE_VALUE after a failed one; neither may
    // be destroyed.
    if (set_ != plat::INVALID_HANDLE_VALUE && set_) plat::SetupDiDestroyDeviceInfoList(set_);
    PlatRootFixture::TearDown();
  }
  // The devices of a new "PCI" list.
  std::vector<plat::SP_DEVINFO_DATA> list(DWORD flags) {
    if (set_ != plat::INVALID_HANDLE_VALUE && set_) plat::SetupDiDestroyDeviceInfoList(set_);
    set_ = plat::SetupDiGetClassDevsA(nullptr, "PCI", nullptr, flags);
    EXPECT_NE(set_, plat::INVALID_HANDLE_VALUE);
    std::vector<plat::SP_DEVINFO_DATA> devices;
    plat::SP_DEVINFO_DATA data{};
    // Win32 structures carry their own size, which has to be set before the structure is passed
    // in.
    data.cbSize = sizeof data;
    for (DWORD i = 0; plat::SetupDiEnumDeviceInfo(set_, i, &data); ++i) devices.push_back(data);
    // Enumeration ends on a false result whatever its cause. The last error shows that the entries
    // ran out and that no failure cut the list short.
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
    return devices;
  }
  // A multi-string property by the size protocol; nullopt with the error.
  std::optional<std::vector<std::string>> property(plat::SP_DEVINFO_DATA& device, DWORD which, DWORD& error) {
    DWORD required = 0;
    // A null buffer of size 0 only asks for the size and is expected to fail. Should it succeed,
    // the result is nullopt with error 0, which a test can tell from a property that is absent.
    if (plat::SetupDiGetDeviceRegistryPropertyA(set_, &device, which, nullptr, nullptr, 0, &required)) {
      error = 0;
      return std::nullopt;
    }
    error = plat::GetLastError();
    if (error != plat::ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    std::vector<BYTE> buffer(required);
    DWORD type = 0;
    // One byte short is still too small.
    EXPECT_FALSE(
        plat::SetupDiGetDeviceRegistryPropertyA(set_, &device, which, &type, buffer.data(), required - 1, &required));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(
        plat::SetupDiGetDeviceRegistryPropertyA(set_, &device, which, &type, buffer.data(), required, &required));
    EXPECT_EQ(type, plat::REG_MULTI_SZ);
    EXPECT_EQ(buffer.back(), 0);
    std::vector<std::string> strings;
    // For "A\0B\0\0" the strings start at 0 and 2, and the zero at 4 ends the list. A single zero
    // byte gives an empty list, not one empty string.
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != 0;) {
      strings.emplace_back(reinterpret_cast<const char*>(&buffer[at]));
      at += strings.back().size() + 1;
    }
    error = 0;
    return strings;
  }
  // The parameters are attached to the device first, because the state change takes no arguments
  // of its own. If attaching them fails, the change is not tried and the result is false.
  bool restart(plat::SP_DEVINFO_DATA& device) {
    plat::SP_PROPCHANGE_PARAMS change{};
    change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
    change.ClassInstallHeader.InstallFunction = plat::DIF_PROPERTYCHANGE;
    change.StateChange = plat::DICS_PROPCHANGE;
    change.Scope = plat::DICS_FLAG_GLOBAL;
    return plat::SetupDiSetClassInstallParamsA(set_, &device, &change.ClassInstallHeader, sizeof change) &&
           plat::SetupDiChangeState(set_, &device);
  }
  std::string journal() { return readFile(plat::journalPath()); }

  plat::HDEVINFO set_ = nullptr;
};

TEST_F(DeviceSetup, PresentListsLeaveAbsentDevicesOut) {
  // Of the three devices only the second says present="false"; a device without the attribute
  // counts as present, hence 3 and 2.
  EXPECT_EQ(list(plat::DIGCF_ALLCLASSES).size(), 3u);
  EXPECT_EQ(list(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT).size(), 2u);
}

// Lists made one after the other see the description as it is at each: a
// change of one attribute that keeps the text's length, a text that does not
// parse, the first text again; another root's description, and the first's.
TEST_F(DeviceSetup, EachListSeesTheDescriptionAsItIsWhenMade) {
  std::string present = kMachine;
  const std::string absent = "present=\"false\"";
  // "true" is one letter shorter than "false", so a space after the closing quote makes up for it
  // and both texts have the same length. A check of the file's size alone would miss this change.
  present.replace(present.find(absent), absent.size(), "present=\"true\" ");
  const struct Step {
    const char* name;
    std::string text;
    std::size_t present;
  } steps[] = {
      {"as written", kMachine, 2},
      {"the second bridge present", present, 3},
      {"no description", "<machine", 0},
      {"as written again", kMachine, 2},
  };
  for (const Step& step : steps) {
    std::ofstream(plat::machineDescriptionPath(), std::ios::binary | std::ios::trunc) << step.text;
    EXPECT_EQ(list(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT).size(), step.present) << step.name;
  }
  const std::filesystem::path other = korva_test::makeTempFolder("device_setup_other");
  ::setenv("KORVA_PLAT_ROOT", other.c_str(), 1);
  std::filesystem::create_directories(other / "machine");
  std::ofstream(plat::machineDescriptionPath(), std::ios::binary) << present;
  // The other root's description has all three devices present and the first root's has two. The
  // different counts reveal a description carried over from one root to the other, in either
  // direction.
  EXPECT_EQ(list(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT).size(), 3u) << "another root";
  ::setenv("KORVA_PLAT_ROOT", root().c_str(), 1);
  EXPECT_EQ(list(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT).size(), 2u) << "the first root again";
  std::filesystem::remove_all(other);
}

TEST_F(DeviceSetup, PropertiesAsMultiStringsAndAbsentOnesAsInvalidData) {
  auto devices = list(plat::DIGCF_ALLCLASSES);
  DWORD error = 0;
  // The first id is the instance path without its last part, "3&1"; the ids from the hardwareIds
  // attribute follow it. The description's "&amp;" arrives as a plain "&".
  EXPECT_EQ(property(devices[0], plat::SPDRP_HARDWAREID, error),
            (std::vector<std::string>{"PCI\\VEN_12D8&DEV_E110", "PCI\\CC_0604"}));
  EXPECT_EQ(property(devices[0], plat::SPDRP_UPPERFILTERS, error), (std::vector<std::string>{"A", "vmencdrv", "B"}));
  // No attribute: no property; an empty one: the empty list, 1 byte.
  EXPECT_EQ(property(devices[1], plat::SPDRP_UPPERFILTERS, error), std::nullopt);
  EXPECT_EQ(error, plat::ERROR_INVALID_DATA);
  DWORD required = 0;
  // Called directly instead of through property(), to see the size itself: an empty list still
  // needs its closing zero.
  EXPECT_FALSE(plat::SetupDiGetDeviceRegistryPropertyA(set_, &devices[2], plat::SPDRP_UPPERFILTERS, nullptr, nullptr, 0,
                                                       &required));
  EXPECT_EQ(required, 1u);
  EXPECT_EQ(property(devices[2], plat::SPDRP_UPPERFILTERS, error), std::vector<std::string>{});
}

// Writing needs rights: without them nothing changes, with them the
// description holds the new list, the rest of the file as it was.
TEST_F(DeviceSetup, UpperFilterWriteNeedsElevationAndLandsInTheDescription) {
  auto devices = list(plat::DIGCF_ALLCLASSES);
  const BYTE twoNames[] = "A\0B\0";  // with the literal's own zero: "A\0B\0\0"
  EXPECT_FALSE(
      plat::SetupDiSetDeviceRegistryPropertyA(set_, &devices[0], plat::SPDRP_UPPERFILTERS, twoNames, sizeof twoNames));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
  // Compares the whole file, so a refused write that had only reformatted it would show as well.
  EXPECT_EQ(readFile(plat::machineDescriptionPath()), kMachine);

  plat::setElevatedOverride(1);
  ASSERT_TRUE(
      plat::SetupDiSetDeviceRegistryPropertyA(set_, &devices[0], plat::SPDRP_UPPERFILTERS, twoNames, sizeof twoNames));
  // One zero byte is a valid empty list. It gives the second device an empty upperFilters
  // attribute, which is not the same as having none.
  const BYTE none[] = "";
  ASSERT_TRUE(plat::SetupDiSetDeviceRegistryPropertyA(set_, &devices[1], plat::SPDRP_UPPERFILTERS, none, 1));
  std::string expected = kMachine;
  // 12 is the length of "A,vmencdrv,B", and 15 below is that of present="false". The second device
  // had no filter attribute, so the new one is expected right after its last attribute.
  expected.replace(expected.find("A,vmencdrv,B"), 12, "A,B");
  expected.replace(expected.find("present=\"false\""), 15, "present=\"false\" upperFilters=\"\"");
  EXPECT_EQ(readFile(plat::machineDescriptionPath()), expected);

  // A new list sees what was written; the list it was written through too.
  DWORD error = 0;
  EXPECT_EQ(property(devices[0], plat::SPDRP_UPPERFILTERS, error), (std::vector<std::string>{"A", "B"}));
  auto again = list(plat::DIGCF_ALLCLASSES);
  EXPECT_EQ(property(again[1], plat::SPDRP_UPPERFILTERS, error), std::vector<std::string>{});
  // The journal writes the list joined by commas and, being JSON, doubles each backslash of the
  // instance path.
  EXPECT_NE(journal().find("{\"call\":\"SetupDiSetDeviceRegistryPropertyA\",\"instance\":"
                           "\"PCI\\\\VEN_12D8&DEV_E110\\\\3&1\",\"property\":17,\"value\":\"A,B\",\"remove\":false,"
                           "\"elevated\":true}\n"),
            std::string::npos)
      << journal();
}

TEST_F(DeviceSetup, UpperFilterWritesThatAreNoListAreRefused) {
  // Rights are granted first, so that the refusals below come from the bytes and not from
  // ERROR_ACCESS_DENIED.
  plat::setElevatedOverride(1);
  auto devices = list(plat::DIGCF_ALLCLASSES);
  struct Bad {
    const char* bytes;
    DWORD size;
  };
  // The sizes leave out the zero that the compiler adds to each literal. {"A\0", 2} is therefore
  // one terminated name without the closing zero, although a further zero follows in memory.
  const Bad bad[] = {
      {"A", 1},           // no terminator
      {"A\0", 2},         // no closing empty string
      {"A\0\0B\0\0", 6},  // an empty string before the end
      {"A,B\0\0", 5},     // "," cannot stand in the description's list
      {"\0\0", 2},        // an empty name
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(plat::SetupDiSetDeviceRegistryPropertyA(set_, &devices[0], plat::SPDRP_UPPERFILTERS,
                                                         reinterpret_cast<const BYTE*>(b.bytes), b.size));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA) << b.size;
  }
  plat::injectFailure("setupapi_set_property", true);
  // Here sizeof counts the literal's own zero, so the three bytes form a valid list of one name.
  // Only the injected failure can refuse it, as the different error code shows.
  const BYTE one[] = "x\0";
  EXPECT_FALSE(plat::SetupDiSetDeviceRegistryPropertyA(set_, &devices[0], plat::SPDRP_UPPERFILTERS, one, sizeof one));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_GEN_FAILURE);
  plat::injectFailure("setupapi_set_property", false);
  EXPECT_EQ(readFile(plat::machineDescriptionPath()), kMachine);
}

TEST_F(DeviceSetup, RestartNeedsItsParametersAndIsJournaled) {
  auto devices = list(plat::DIGCF_ALLCLASSES);
  // No parameters have been attached to the device yet, so the change has nothing to carry out.
  EXPECT_FALSE(plat::SetupDiChangeState(set_, &devices[0]));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_PARAMETER);
  plat::injectFailure("setupapi_change_state", true);
  EXPECT_FALSE(restart(devices[0]));
  plat::injectFailure("setupapi_change_state", false);
  // Neither the call without parameters nor the injected failure may leave an entry. The exact
  // comparison after the successful restart then also proves that it wrote a single line.
  EXPECT_EQ(journal().find("SetupDiChangeState"), std::string::npos);
  ASSERT_TRUE(restart(devices[0]));
  EXPECT_EQ(journal(),
            "{\"call\":\"SetupDiChangeState\",\"instance\":\"PCI\\\\VEN_12D8&DEV_E110\\\\3&1\",\"stateChange\":3,"
            "\"scope\":1,\"hwProfile\":0}\n");
}

TEST_F(DeviceSetup, InfSectionsInstallAndUninstallTheFilterPackage) {
  // The path contains a space on purpose: only the first two spaces separate section, mode and
  // path, and the rest belongs to the path, as the journal text at the end confirms.
  const std::wstring install = L"DefaultInstall 132 /media/drivers dir/vema2.inf";
  plat::InstallHinfSectionW(nullptr, nullptr, install.c_str(), 0);
  std::vector<plat::MachineService> services;
  std::string error;
  ASSERT_TRUE(plat::readMachineServices(services, error)) << error;
  ASSERT_EQ(services.size(), 1u);
  EXPECT_TRUE(services[0].installed);
  // The file is named after the service's driver attribute, "vema2", not after the service name,
  // "vmencdrv".
  const std::string sys = (root() / "Windows" / "System32" / "drivers" / "vema2.sys").string();
  DWORD handle = 0;
  const DWORD size = plat::GetFileVersionInfoSizeA(sys.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(plat::GetFileVersionInfoA(sys.c_str(), handle, size, block.data()));
  void* fixed = nullptr;
  unsigned length = 0;
  ASSERT_TRUE(plat::VerQueryValueA(block.data(), "\\", &fixed, &length));
  // The high 16 bits hold the major version and the low 16 the minor one, so 1 << 16 stands for
  // 1.0.
  EXPECT_EQ(static_cast<plat::VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS, 1u << 16);
  // The comment and the layout of the file stay.
  EXPECT_NE(readFile(plat::machineDescriptionPath()).find("<!-- the enclosure's bridges -->"), std::string::npos);

  plat::InstallHinfSectionW(nullptr, nullptr, L"DefaultUninstall 132 /media/drivers dir/vema2.inf", 0);
  ASSERT_TRUE(plat::readMachineServices(services, error)) << error;
  EXPECT_FALSE(services[0].installed);
  // Uninstalling has to remove the driver and the ".version" file beside it, so that no version
  // information outlives the driver.
  EXPECT_FALSE(std::filesystem::exists(sys));
  EXPECT_FALSE(std::filesystem::exists(sys + ".version"));
  // A section with another name is journaled like the two known ones, with the same split into
  // mode and path.
  plat::InstallHinfSectionW(nullptr, nullptr, L"OtherSection 132 x.inf", 0);
  EXPECT_EQ(journal(),
            "{\"call\":\"InstallHinfSectionW\",\"section\":\"DefaultInstall\",\"mode\":\"132\",\"path\":\"/media/"
            "drivers dir/vema2.inf\",\"show\":0}\n"
            "{\"call\":\"InstallHinfSectionW\",\"section\":\"DefaultUninstall\",\"mode\":\"132\",\"path\":\"/media/"
            "drivers dir/vema2.inf\",\"show\":0}\n"
            "{\"call\":\"InstallHinfSectionW\",\"section\":\"OtherSection\",\"mode\":\"132\",\"path\":\"x.inf\","
            "\"show\":0}\n");
}

TEST(Journal, QuotesTextAsJson) { EXPECT_EQ(plat::jsonQuoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000A\\u0001\""); }

}  // namespace
