// The board temperatures the description names: the sources by role and
// sensor text, and what each reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "TemperatureAccess.h"
#include "i2c_bus_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_test/plat_root.h"
#include "plat/root.h"

namespace i2c_test {
namespace {

class TemperatureAccessTest : public I2CBusFixture {
 protected:
  // The base fixture is set up first. The back end must be registered before described() runs,
  // because createAll() builds the access from it.
  void SetUp() override {
    I2CBusFixture::SetUp();
    sensors::registerTemperatureAccessBackend();
  }
  void TearDown() override {
    // The folder holds both the hwmon file and the simulated platform root, so removing it clears
    // up after each test.
    std::filesystem::remove_all(folder);
    I2CBusFixture::TearDown();
  }
  // Board 0 with `base` and `con` as the children of its board nodes; its
  // temperature access as the back ends make it.
  std::shared_ptr<sensors::IfTemperatureAccess> described(const std::string& base, const std::string& con = "") {
    // The two arguments are pasted into the text as they are, so they must be well-formed XML. The
    // load is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto document = std::make_shared<pugi::xml_document>();
    const std::string xml = "<BoardProperties><BoardSetup><BaseBoard>" + base + "</BaseBoard><ConBoard>" + con +
                            "</ConBoard></BoardSetup></BoardProperties>";
    EXPECT_TRUE(document->load_string(xml.c_str()));
    documents(0).setPropertiesXML(document);
    // The document has to be set before this call, which creates the back ends from it. Calling
    // described() again describes board 0 anew.
    backends(0).getBackends()->createAll(0);
    return backends(0).getBackends()->getTemperatureAccess();
  }
  // Each test its own folder: ctest runs the tests of this fixture as
  // processes side by side, and a shared file name let one test's tear-down
  // delete the file another was about to read.
  const std::filesystem::path folder = korva_test::makeTempFolder("korva-temperature-");
  // Members are initialised in the order they are declared, so folder has to stay above this one.
  const std::string hwmonPath = (folder / "hwmon_temp1_input").string();
};

TEST_F(TemperatureAccessTest, SourcesReadWhatTheDescriptionNames) {
  {
    // The inner scope closes the file, which puts its text on disk before any row reads it.
    std::ofstream file(hwmonPath);
    file << "45500\n";
  }
  const std::string fpgaOnly =
      "<Devices><Sensor Role='FPGATemp' BAR='1' Register='0x120'>FPGA_REG_FLOAT</Sensor></Devices>";
  // Index 0 is the base board, 1 the connector board, 2 the FPGA and 3 the host. The value 99.0
  // marks a reading that must not be stored. The file's 45500 gives 45.5 degrees.
  const struct Case {
    const char* name;
    std::string base, con;
    int index;
    int result;
    double degrees;
  } cases[] = {
      // 0x28000 = 163840 counts of 2^-12 degrees.
      {"the FPGA register, 2^-12 degrees per count", fpgaOnly, "", 2, ERR_NONE, 163840.0 / 4096.0},
      {"no base-board sensor", fpgaOnly, "", 0, ERR_FUNCTION_NOT_VALID_FOR_BOARD, 99.0},
      {"no connector-board sensor", fpgaOnly, "", 1, ERR_FUNCTION_NOT_VALID_FOR_BOARD, 99.0},
      {"no host sensor", fpgaOnly, "", 3, ERR_FUNCTION_NOT_VALID_FOR_BOARD, 99.0},
      {"an index beyond the four", fpgaOnly, "", 4, ERR_PARAM_INVALID, 99.0},
      {"hwmon millidegrees", "<Devices><T Role='HWMONTemp' SYSFS='" + hwmonPath + "'>HWMON_TEMP</T></Devices>", "", 3,
       ERR_NONE, 45.5},
      {"an hwmon file that cannot be read",
       "<Devices><T Role='HWMONTemp' SYSFS='" + hwmonPath + ".missing'>hwmon_temp</T></Devices>", "", 3,
       ERR_FUNCTION_NOT_VALID_FOR_BOARD, 99.0},
      {"an unknown sensor text", "<Devices><T Role='FPGATemp' BAR='1' Register='0x120'>FPGA_REG</T></Devices>", "", 2,
       ERR_FUNCTION_NOT_VALID_FOR_BOARD, 99.0},
      {"a BAR beyond 2", "<Devices><T Role='FPGATemp' BAR='3' Register='0x120'>FPGA_REG_FLOAT</T></Devices>", "", 2,
       ERR_INTERNAL_ERROR, 99.0},
  };
  // BAR 1, register 0x120 is the place the description names; 163840 / 4096 makes 40 degrees.
  boards[0]->setReg(1, 0x120, 0x28000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto access = described(c.base, c.con);
    // An access is expected even for the unknown sensor text and for BAR 3, so those errors show
    // up at the read and not at the creation.
    ASSERT_NE(access, nullptr);
    double degrees = 99.0;
    EXPECT_EQ(access->readTemperature(c.index, &degrees), c.result);
    EXPECT_DOUBLE_EQ(degrees, c.degrees);
  }
}

TEST_F(TemperatureAccessTest, ASimulatedBoardReadsItsHwmonFileBelowThePlatformRoot) {
  const std::string path = "/sys/class/hwmon/hwmon0/temp1_input";
  const std::filesystem::path root = folder / "plat_root";
  const char* const before = std::getenv("KORVA_PLAT_ROOT");
  // The text is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the pointer serves only to tell whether the variable was set.
  const std::string kept = before ? before : "";
  setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  // The variable must be set before platRoot() is asked. The last part has no leading slash,
  // because joining an absolute path with / would drop everything to its left.
  const std::filesystem::path simulated = plat::platRoot() / "machine" / "sys/class/hwmon/hwmon0/temp1_input";
  std::filesystem::create_directories(simulated.parent_path());
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // read. The value is negative to cover the sign: -12250 becomes -12.25.
  std::ofstream(simulated) << "-12250\n";
  const auto access = described("<Devices><T Role='HWMONTemp' SYSFS='" + path + "'>HWMON_TEMP</T></Devices>");
  ASSERT_NE(access, nullptr);
  // The flag is set after the access was made, so the read has to go by the mode at the time of
  // the call.
  g_simulatedMode = true;
  double degrees = 99.0;
  EXPECT_EQ(access->readTemperature(3, &degrees), ERR_NONE);
  EXPECT_DOUBLE_EQ(degrees, -12.25);
  // With the simulated file gone, the same access must fail and keep 99.0 instead of turning to
  // the real path.
  std::filesystem::remove(simulated);
  degrees = 99.0;
  EXPECT_EQ(access->readTemperature(3, &degrees), ERR_FUNCTION_NOT_VALID_FOR_BOARD) << "never the host's own file";
  EXPECT_DOUBLE_EQ(degrees, 99.0);
  g_simulatedMode = false;
  // A variable that was not set is removed again, not left as an empty text, so later code finds
  // the environment as it was.
  if (before)
    setenv("KORVA_PLAT_ROOT", kept.c_str(), 1);
  else
    unsetenv("KORVA_PLAT_ROOT");
  std::filesystem::remove_all(root);
}

TEST_F(TemperatureAccessTest, TheRolesDecideTheSourceAndTheTextTheSensor) {
  EXPECT_EQ(described("<Devices/>"), nullptr) << "no source, no access";
  EXPECT_EQ(described(""), nullptr);
  // A connector-board sensor alone gives an access; "lm73" is an LM73.
  const auto access = described("",
                                "<Devices><S Role='I2C_BoardTemp' Adress='0x92' SCLSource='0x4000000'>lm73</S>"
                                "</Devices>");
  ASSERT_NE(access, nullptr);
  // The cast to a reference throws if the access is of another type, so the test fails there and
  // does not go on with a wrong object.
  const auto& sources = dynamic_cast<sensors::TemperatureAccess&>(*access);
  EXPECT_EQ(sources.source(1).kind, sensors::TemperatureSource::Lm73);
  // The source keeps the address as the description writes it, with the read/write bit included.
  // The transport call below shows it shifted: 0x92 >> 1 is 73.
  EXPECT_EQ(sources.source(1).address, 0x92);
  EXPECT_EQ(sources.source(1).busMask, 0x4000000);
  EXPECT_EQ(sources.source(0).kind, sensors::TemperatureSource::None);
  // The LM73 reads through the board's transport.
  installTransport();
  // The LM73 word counts 1/128 degree: 0x0C80 is 3200, and 3200 / 128 is 25. The transport is
  // installed after the access was made, so the read has to look it up when it is called.
  transport->word = 0x0C80;  // 25 degrees
  double degrees = 0;
  EXPECT_EQ(access->readTemperature(1, &degrees), ERR_NONE);
  EXPECT_EQ(transport->calls, std::vector<std::string>{"readCommandWord(73,0x4000000,0x00)"});
  EXPECT_NEAR(degrees, 25.0, 0.001);
}

}  // namespace
}  // namespace i2c_test
