// The identification LED: which updater a board's description chooses and
// what the LED update answers and logs.
#include "IdLed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

// Runs the LED factory and the LED update against descriptions placed on board 0. A test updater
// registered under its own name stands for a board family and answers 7, a value that tells it
// apart from the warning of a board without an LED. The tests cover the choice by name, the logged
// warning and the exception without a board manager.
class IdLedTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
  }
  void describe(const std::string& baseBoard) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<BoardProperties><BoardSetup><BaseBoard>" + baseBoard + "</BaseBoard></BoardSetup></BoardProperties>";
    EXPECT_TRUE(document->load_string(text.c_str()));
    documents(0).setPropertiesXML(document);
  }
};

// A family's updater, entered by name as a family's registration unit does.
class RegisteredFamilyLed final : public idled_board::IfIDLEDUpdate {
 public:
  int UpdateIDLed(int, std::int32_t) override { return 7; }
};
// The initialiser enters the updater before the tests run; nothing reads the constant itself. The
// lambda captures nothing, which lets it convert to the plain function pointer IDLEDUpdateMaker.
[[maybe_unused]] const bool kRegistered = idled_board::registerIDLEDUpdate(
    "IdLed_Registered_Family",
    [](int) -> std::shared_ptr<idled_board::IfIDLEDUpdate> { return std::make_shared<RegisteredFamilyLed>(); });

TEST_F(IdLedTest, TheDescriptionChoosesTheUpdater) {
  const struct Case {
    const char* baseBoard;
    int result;
  } cases[] = {
      {"", WARNING_IDLEDBOARD_NOT_SUPPORTED},
      {"<IdLedType>IdLed_Unknown</IdLedType>", WARNING_IDLEDBOARD_NOT_SUPPORTED},
      {"<IdLedType>IDLED_REGISTERED_FAMILY</IdLedType>", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseBoard);
    describe(c.baseBoard);
    std::shared_ptr<idled_board::IfIDLEDUpdate> updater;
    EXPECT_EQ(idled_board::createIDLEDUpdate(0, updater), 0);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->UpdateIDLed(0, 1), c.result);
    // The same code through the whole path: merging the factory's 0 with the updater's result must
    // leave that result unchanged, 7 as well as -100502.
    EXPECT_EQ(idled_board::UpdateIDLed(0, 1), c.result);
  }
  std::shared_ptr<idled_board::IfIDLEDUpdate> updater;
  EXPECT_EQ(idled_board::createIDLEDUpdate(129, updater), 0) << "no description: no LED";
  EXPECT_EQ(updater->UpdateIDLed(129, 0), WARNING_IDLEDBOARD_NOT_SUPPORTED);
}

TEST_F(IdLedTest, ABoardWithoutAnLedIsAWarningNotAnError) {
  describe("<Updater/>");
  // Has to exist before the update so that it receives what is logged during the call.
  korva_test::CapturedDevLog warnings{LogOnWarning};
  EXPECT_EQ(idled_board::UpdateIDLed(0, 2), WARNING_IDLEDBOARD_NOT_SUPPORTED);
  bool warned = false;
  for (const std::string& line : warnings.texts()) {
    warned |= line.find("WARNING_IDLEDBOARD_NOT_SUPPORTED (-100502)") != std::string::npos;
  }
  EXPECT_TRUE(warned);
}

TEST_F(IdLedTest, NoBoardManagerIsAnException) {
  releaseBoardMgr();
  std::shared_ptr<idled_board::IfIDLEDUpdate> updater;
  EXPECT_THROW(idled_board::createIDLEDUpdate(0, updater), std::runtime_error);
  // EXPECT_THROW lets the test go on after a failure, so the manager is created again in either
  // case.
  createBoardMgr();
}

}  // namespace
