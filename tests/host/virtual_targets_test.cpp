// The virtual board and the virtual enclosure through the exports: a host
// writes a description to "key" and reads the documents the library built
// from it at board index 128 (or enclosure 64), while the installed boards
// stay as they were.
#include <cstdlib>

#include "sim_support.h"

namespace korva_host {
namespace {

inline const std::string kVirtualBoard = "virtualboard";
inline const std::string kVirtualEnclosure = "virtualenclosure";

// A 4130 LV, which the installed board listing describes, as the virtual
// board.
inline const std::string kDemo4130 =
    "<SimulatedBoards><IDDEMO><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
    "FeatureSet='00000000'/></IDDEMO></SimulatedBoards>";

// The evaluation opens, resets and closes the board as the board commands
// do; the close's result is what the combined result carries: 0.
constexpr int kEvaluated4130Lv = ERR_NONE;

// The library's own answer of a repeated start: the board count, negative
// while the boards are simulated.
int32_t repeatedStartAnswer() {
  int32_t boards = 0;
  EXPECT_EQ(api().DriverInit(&boards), 0);
  return boards;
}

class VirtualTargets : public HostTest {
 protected:
  void startWith(const std::string& configuration, int32_t boards) {
    writeConfiguration(configuration);
    const Start s = start();
    ASSERT_TRUE(started(s));
    ASSERT_EQ(s.boards, boards);
  }
  void startTwoSimulatedBoards() { startWith(twoSimulatedBoards(), -2); }
};

// The getters leave the text alone; the router answers every failed read
// with an empty text.
TEST_F(VirtualTargets, ReadItemsAnswerParamInvalidBeforeAnyEvaluation) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  const struct {
    const std::string& target;
    const char* item;
  } cases[] = {{kVirtualBoard, "properties"},    {kVirtualBoard, "config"},     {kVirtualBoard, "firmware"},
               {kVirtualBoard, "hardwarecheck"}, {kVirtualBoard, "Properties"}, {kVirtualEnclosure, "properties"}};
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, c.item);
    EXPECT_EQ(answer.result, ERR_PARAM_INVALID) << c.target << " " << c.item;
    EXPECT_EQ(answer.text, "") << c.target << " " << c.item;
  }
}

TEST_F(VirtualTargets, WriteOnlyAndReadOnlyItemsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  for (const char* item : {"key", "selftest"}) EXPECT_EQ(getText(kVirtualBoard, item).result, ERR_COMMAND_NOT_ALLOWED);
  EXPECT_EQ(getText(kVirtualEnclosure, "key").result, ERR_COMMAND_NOT_ALLOWED);
  for (const char* item : {"properties", "config", "firmware", "hardwarecheck"})
    EXPECT_EQ(setText(kVirtualBoard, item, kDemo4130), ERR_COMMAND_NOT_ALLOWED) << item;
  EXPECT_EQ(setText(kVirtualEnclosure, "properties", "<x/>"), ERR_COMMAND_NOT_ALLOWED);
}

// The key describes the board at index 128 and builds its property
// document; the installed boards are untouched.
TEST_F(VirtualTargets, TheKeyDescribesTheBoardAndLeavesTheInstalledBoardsAlone) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  EXPECT_EQ(setText(kVirtualBoard, "key", kDemo4130), kEvaluated4130Lv);

  const TextAnswer properties = getText(kVirtualBoard, "properties", 1 << 22);
  ASSERT_EQ(properties.result, 0);
  EXPECT_EQ(properties.text.find("<Properties"), 0u) << properties.text.substr(0, 80);
  EXPECT_EQ(properties.text.find('\n'), std::string::npos) << "one line";
  // The 4130 LV's description: its init sequence and its eight AI channels.
  EXPECT_NE(properties.text.find("<Function Name=\"initKorva_4130LV\"/>"), std::string::npos)
      << properties.text.substr(0, 400);
  EXPECT_NE(properties.text.find("<ChnCnt><AI>8</AI>"), std::string::npos);

  EXPECT_EQ(getText("system", "BoardCount").text, "2");
  EXPECT_EQ(repeatedStartAnswer(), -2) << "two boards, still simulated";
  // The installed boards answer as before.
  EXPECT_EQ(getText("BoardId1/ai", "channels").result, 0);
  EXPECT_EQ(getText("BoardId2/ai", "channels").result, ERR_BOARD_NO_NOT_VALID);
}

// Without simulation and without hardware the library runs with no board,
// not simulated, on the device layer's own mode; the evaluation switches
// all three for its duration only.
TEST_F(VirtualTargets, TheSettingsAreBackAfterTheEvaluationWithoutSimulation) {
  ASSERT_NO_FATAL_FAILURE(startWith("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>", 0));
  EXPECT_EQ(setText(kVirtualBoard, "key", kDemo4130), kEvaluated4130Lv);
  EXPECT_EQ(getText(kVirtualBoard, "properties", 1 << 22).result, 0);
  EXPECT_EQ(getText("system", "BoardCount").text, "0");
  EXPECT_EQ(repeatedStartAnswer(), 0);
  // Board 0 is no board: the numeric commands refuse it as before.
  int32_t value = 0;
  EXPECT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &value), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(api().GetParam_i32(128, CMD_OPEN_BOARD, &value), ERR_BOARD_NOT_FOUND);
}

// A Bresk module forced by the environment: one board, not simulated. The
// evaluation runs with 129 simulated boards; afterwards the start answers
// one board that is not simulated again.
TEST_F(VirtualTargets, TheSettingsOfAForcedModuleAreBack) {
  ::setenv("VEMA_BASE_MODEL", "40000000", 1);
  writeConfiguration("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>");
  const Start s = start();
  ::unsetenv("VEMA_BASE_MODEL");
  ASSERT_TRUE(started(s));
  ASSERT_EQ(s.boards, 1);
  EXPECT_EQ(setText(kVirtualBoard, "key", kDemo4130), kEvaluated4130Lv);
  EXPECT_EQ(getText(kVirtualBoard, "properties", 1 << 22).result, 0);
  EXPECT_EQ(repeatedStartAnswer(), 1);
  EXPECT_EQ(getText("system", "BoardCount").text, "1");
}

// A description that is no XML document is refused and nothing changes:
// the properties are still those of the last evaluation.
TEST_F(VirtualTargets, AnUnparsableDescriptionIsRefused) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  ASSERT_EQ(setText(kVirtualBoard, "key", kDemo4130), kEvaluated4130Lv);
  const std::string before = getText(kVirtualBoard, "properties", 1 << 22).text;
  for (const char* text : {"not xml", "<SimulatedBoards><IDDEMO>", ""}) {
    EXPECT_EQ(setText(kVirtualBoard, "key", text), ERROR_XML_PARSING_FAILED) << text;
    EXPECT_EQ(setText(kVirtualBoard, "selftest", text), ERROR_XML_PARSING_FAILED) << text;
  }
  EXPECT_EQ(getText(kVirtualBoard, "properties", 1 << 22).text, before);
  EXPECT_EQ(repeatedStartAnswer(), -2);
}

// The key alone runs no check; the self test runs the hardware check of
// the virtual board and keeps its document.
TEST_F(VirtualTargets, TheCheckResultStaysEmptyUntilASelfTestKeepsOne) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  ASSERT_EQ(setText(kVirtualBoard, "key", kDemo4130), kEvaluated4130Lv);
  EXPECT_EQ(getText(kVirtualBoard, "hardwarecheck").result, ERR_PARAM_INVALID);
  EXPECT_EQ(setText(kVirtualBoard, "selftest", kDemo4130), kEvaluated4130Lv);
  const TextAnswer checks = getText(kVirtualBoard, "hardwarecheck", 1 << 20);
  EXPECT_EQ(checks.result, 0);
  EXPECT_NE(checks.text.find("<HardwareCheck ApiVersion=\""), std::string::npos) << checks.text.substr(0, 200);
  EXPECT_NE(checks.text.find("<BoardId128 BrdName=\"KORVA-4130-LV\""), std::string::npos) << checks.text.substr(0, 200);
  EXPECT_EQ(getText(kVirtualBoard, "properties", 1 << 22).result, 0);
}

// With 128 boards there is no room for the virtual board.
TEST_F(VirtualTargets, WithAllBoardIndicesInUseTheKeyIsRefused) {
  std::string entries;
  for (int i = 0; i < 128; ++i)
    entries += "<ID" + std::to_string(i) + "><KEY BaseModel='82000001'/></ID" + std::to_string(i) + ">";
  ASSERT_NO_FATAL_FAILURE(startWith("<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards>" +
                                        entries + "</SimulatedBoards></Simulation>",
                                    -128));
  EXPECT_EQ(setText(kVirtualBoard, "key", kDemo4130), ERR_TOO_MANY_SIMULATED_BOARDS);
  EXPECT_EQ(setText(kVirtualBoard, "selftest", kDemo4130), ERR_TOO_MANY_SIMULATED_BOARDS);
  EXPECT_EQ(getText(kVirtualBoard, "properties").result, ERR_PARAM_INVALID);
  EXPECT_EQ(repeatedStartAnswer(), -128);
}

TEST_F(VirtualTargets, TheEnclosureKeyBuildsEnclosure64) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  const std::string enclosures = getText("system", "EnclosureCount").text;
  EXPECT_EQ(setText(kVirtualEnclosure, "key",
                    "<SimulatedEnclosures><IDDEMO><KEY EncName='01FFFFF0'/><SerialNumber>4711</SerialNumber>"
                    "</IDDEMO></SimulatedEnclosures>"),
            0);
  const TextAnswer properties = getText(kVirtualEnclosure, "properties");
  ASSERT_EQ(properties.result, 0);
  EXPECT_EQ(properties.text.find("<Properties EnclosureID=\"64\">"), 0u) << properties.text;
  EXPECT_EQ(properties.text.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(getText("system", "EnclosureCount").text, enclosures) << "the virtual enclosure is not counted";

  EXPECT_EQ(setText(kVirtualEnclosure, "key", "<SimulatedEnclosures>"), ERROR_XML_PARSING_FAILED);
  EXPECT_EQ(getText(kVirtualEnclosure, "properties").text, properties.text);
}

// An enclosure listing without its revision section makes no enclosure
// property document: the key says so instead of answering success.
TEST_F(VirtualTargets, AnEnclosureWithoutPropertyDocumentIsReported) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, {{"EnclosureListing.xml", "<EnclosureListing/>"}})) return;
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  const std::string enclosures = getText("system", "EnclosureCount").text;
  EXPECT_EQ(setText(kVirtualEnclosure, "key", "<SimulatedEnclosures><IDDEMO/></SimulatedEnclosures>"),
            ERR_INTERNAL_ERROR);
  EXPECT_EQ(getText(kVirtualEnclosure, "properties").result, ERR_PARAM_INVALID);
}

// Every AI board of the installed listing evaluates as the virtual board:
// the open, reset and close of its description answer 0.
TEST_F(VirtualTargets, EveryListedAiBoardEvaluates) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  for (const char* key : {"BaseModel='02000001' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='02000001' BaseVersion='01100' FeatureSet='00010000'",
                          "BaseModel='02000005' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='0200000E' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='0200000C' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='0200000D' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='02000018' BaseVersion='01000' FeatureSet='00000000'",
                          "BaseModel='02000019' BaseVersion='00008' FeatureSet='00000000'",
                          "BaseModel='0200001A' BaseVersion='01000' FeatureSet='00000600'"}) {
    EXPECT_EQ(setText(kVirtualBoard, "key",
                      std::string("<SimulatedBoards><IDDEMO><KEY ") + key +
                          " ConModel='FFFFFFFF'/></IDDEMO></SimulatedBoards>"),
              ERR_NONE)
        << key;
  }
}

}  // namespace
}  // namespace korva_host
