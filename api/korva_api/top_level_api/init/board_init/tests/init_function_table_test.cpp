// The init-function table: lookups by name, registrations, and the answer
// of a table name nobody registered.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "CommonInitFunctions.h"
#include "InitFunctionTable.h"
#include "korva_test/captured_dev_log.h"

namespace board_init {
namespace {

// The result depends on the board number, so a test can tell that the call reached this function
// and that its argument was passed through.
int boardTimesTen(int board) { return board * 10; }

class InitFunctionTableTest : public ::testing::Test {
 protected:
  // Registrations outlive a single test, so each one is taken back here by registering a null
  // function under every table name. Otherwise a test that expects an unregistered name could run
  // a function left by an earlier test.
  void TearDown() override {
    for (const char* name : initFunctionNames()) (void)registerInitFunction(name, nullptr);
  }
};

TEST_F(InitFunctionTableTest, NamesMatchWholeAndWithoutRegardToCase) {
  // The exact size is checked, so adding or removing a table name means changing this number too.
  ASSERT_EQ(initFunctionNames().size(), 26u);
  // A listed name yields a callable even while nothing is registered for it. Only a name outside
  // the table gives an empty function.
  for (const char* name : initFunctionNames()) EXPECT_TRUE(getInitFunc(name)) << name;
  const struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"INITKORVABASE", true},        {"initkorva_4130lv", true}, {"initKorvaBase ", false},
      {" initKorvaBase", false},      {"initKorva", false},       {"", false},
      {"initKorva_4130LV_L1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(getInitFunc(c.name)), c.found) << "'" << c.name << "'";
}

TEST_F(InitFunctionTableTest, OnlyTableNamesTakeARegistration) {
  EXPECT_TRUE(registerInitFunction("INITKORVA_HV", &boardTimesTen));
  // The registration above used another spelling, so this also shows that registering ignores case
  // just as looking up does.
  EXPECT_EQ(getInitFunc("initKorva_HV")(3), 30);
  EXPECT_FALSE(registerInitFunction("initKorva_Unlisted", &boardTimesTen));
  EXPECT_FALSE(getInitFunc("initKorva_Unlisted"));
}

TEST_F(InitFunctionTableTest, AFunctionLookedUpEarlyRunsWhatIsRegisteredLater) {
  // The returned function finds its target when it is called, not when it is looked up. The same
  // object therefore gives 20 for board 2 after the registration and the not-implemented code once
  // that is withdrawn.
  const InitFunction early = getInitFunc("initKorva_Minimal");
  EXPECT_TRUE(registerInitFunction("initKorva_Minimal", &boardTimesTen));
  EXPECT_EQ(early(2), 20);
  EXPECT_TRUE(registerInitFunction("initKorva_Minimal", nullptr));
  EXPECT_EQ(early(2), ERR_FUNCTION_NOT_IMPLEMENTED) << "the registration was taken back";
}

TEST_F(InitFunctionTableTest, AnUnregisteredNameAnswers100011AndIsLoggedOnce) {
  korva_test::CapturedDevLog log(LogOnWarning);
  const InitFunction pending = getInitFunc("initKorva_DI48");
  EXPECT_EQ(pending(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  // The second call uses another board, so the single log entry expected below is one per name,
  // not one per board.
  EXPECT_EQ(pending(1), ERR_FUNCTION_NOT_IMPLEMENTED);
  int mentions = 0;
  for (const std::string& text : log.texts()) mentions += text.find("initKorva_DI48") != std::string::npos;
  EXPECT_EQ(mentions, 1) << log.all();
}

TEST_F(InitFunctionTableTest, TheCommonFunctionsRegisterThemselves) {
  const char* const names[] = {"initKorvaBase", "initKorvaCAN", "initKorvaCNT"};
  // This runs before the registration to show that the names start out unregistered. The
  // exceptions expected afterwards then prove that the real functions have been entered.
  for (const char* name : names) EXPECT_EQ(getInitFunc(name)(0), ERR_FUNCTION_NOT_IMPLEMENTED) << name;
  registerCommonInitFunctions();
  // The real functions reach for the board manager, which this test has
  // not made.
  for (const char* name : names) EXPECT_THROW(getInitFunc(name)(0), std::runtime_error) << name;
}

TEST_F(InitFunctionTableTest, LookupsAreTracedWithTheFunctionsAddress) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_TRUE(registerInitFunction("initQuelta", &boardTimesTen));
  (void)getInitFunc("initQuelta");
  (void)getInitFunc("noSuchInit");
  const std::string all = log.all();
  // The address is formatted as 16 hexadecimal digits, padded with zeros, and must be that of
  // boardTimesTen itself rather than of the callable that the lookup returns. An unknown name is
  // traced with address zero.
  const std::string registered = fmt::format(" (funcp) fpInitFunc sMap[idx].InitFunc = 0x{:016X},,",
                                             reinterpret_cast<std::uintptr_t>(&boardTimesTen));
  EXPECT_NE(all.find(registered), std::string::npos) << all;
  EXPECT_NE(all.find(" (funcp) fpInitFunc 0 = 0x0000000000000000,,"), std::string::npos) << all;
}

}  // namespace
}  // namespace board_init
