// The check definitions' parsing and the result items, without a board.
#include <gtest/gtest.h>

#include "HardwareChecksCommon.h"

namespace {

// The returned node is a handle into the document, so the document must outlive its use. A parse
// failure is recorded but does not end the test, because a function that returns a value cannot
// use ASSERT_TRUE.
pugi::xml_node parse(pugi::xml_document& document, const char* text) {
  EXPECT_TRUE(document.load_string(text));
  return document.document_element();
}

TEST(HardwareChecks, TargetCodes) {
  // Case is ignored and the empty target has its own code. A known name with a suffix, such as
  // "Base0", counts as unknown and gives 3.
  const std::pair<const char*, int> cases[] = {{"base", 0}, {"BASE", 0}, {"Con", 1}, {"", 2}, {"AI0", 3}, {"Base0", 3}};
  for (auto [target, code] : cases) EXPECT_EQ(getTargetCode(target), code) << target;
}

TEST(HardwareChecks, CommandTestSize) {
  // The whole text must be a number: "0x1G" falls back to 10000 instead of stopping at 1. Zero, a
  // missing attribute and the upper-case prefix "0X" fall back as well, while a plus sign is
  // accepted.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"<T Size='0x100'>x</T>", 256},  {"<T Size='256'>x</T>", 256},     {"<T Size='0'>x</T>", 10000},
      {"<T Size='0x1G'>x</T>", 10000}, {"<T Size='0X100'>x</T>", 10000}, {"<T>x</T>", 10000},
      {"<T Size='+12'>x</T>", 12}};
  for (auto [text, size] : cases) {
    pugi::xml_document document;
    EXPECT_EQ(CommandTest(parse(document, text)).getSize(), size) << text;
  }
}

TEST(HardwareChecks, CommandTestRecord) {
  pugi::xml_document document;
  // The XML comment splits the text in two, and the device name must join both pieces.
  CommandTest test(parse(document, "<T Type='Command' CMD='BoardRamCheck'>Board<!-- c -->Ram</T>"));
  EXPECT_EQ(test.device, "BoardRam");
  EXPECT_EQ(test.state, 2);
  EXPECT_EQ(test.execute(0), 0);
  EXPECT_TRUE(test.isValid());
  // A known command is not enough: without a device text the record is invalid.
  pugi::xml_document nameless;
  EXPECT_FALSE(CommandTest(parse(nameless, "<T Type='Command' CMD='BoardRamCheck'/>")).isValid());
}

TEST(HardwareChecks, CommandNamesIgnoreCase) {
  std::vector<CommandTest> tests;
  for (const char* text : {"<T CMD='BoardRamCheck'>a</T>", "<T CMD='GA_PIN_Check'>b</T>"}) {
    // The document dies at the end of each pass while the records live on, so a CommandTest must
    // not keep references into it.
    pugi::xml_document document;
    tests.emplace_back(parse(document, text));
  }
  ASSERT_NE(findCommandTest(tests, "boardramcheck"), nullptr);
  EXPECT_EQ(findCommandTest(tests, "boardramcheck")->device, "a");
  removeCommandTests(tests, "BOARDRAMCHECK");
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].device, "b");
}

TEST(HardwareChecks, I2CStepParsing) {
  struct Case {
    const char* text;
    bool valid;
    std::int32_t addr, cmd, cmdlen, scl;
  };
  // The command length is the number of hex digits after 0x: 0x1234 gives 4, 0x123 gives 3 and
  // 0x06 gives 2. A command without the prefix is rejected and leaves the length at 2. A bad
  // address does not stop the command length from being set.
  const Case cases[] = {
      {"<S Adress='0x40' CMD='0x1234' SCLSource='0x4000000'/>", true, 0x40, 0x1234, 4, 0x4000000},
      {"<S Adress='0x40' CMD='0x06' Response='0x7' SCLSource='0x10000'/>", true, 0x40, 0x06, 2, 0x10000},
      {"<S Adress='zz' CMD='0x06'/>", false, 0, 0x06, 2, 0},
      {"<S Adress='0x40' CMD='1234'/>", false, 0x40, 0, 2, 0},
      {"<S Adress='0x40' CMD='0x06' SCLSource='bus'/>", false, 0x40, 0x06, 2, 0},
      {"<S Adress='0x40' CMD='0x123'/>", true, 0x40, 0x123, 3, 0},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    hwtest::I2CTestStep step(parse(document, c.text));
    EXPECT_EQ(step.valid, c.valid) << c.text;
    EXPECT_EQ(step.I2C_addr, c.addr) << c.text;
    // The cmd column of the invalid rows is not compared.
    if (c.valid) {
      EXPECT_EQ(step.I2C_cmd, c.cmd) << c.text;
    }
    EXPECT_EQ(step.I2C_cmdlen, c.cmdlen) << c.text;
    EXPECT_EQ(step.I2C_scl, c.scl) << c.text;
    // I2C_resp stays 0 even in the row with Response='0x7', so parsing must not store the expected
    // response there.
    EXPECT_EQ(step.I2C_resp, 0) << c.text;
    EXPECT_EQ(step.I2CStep_result, 100010) << c.text;
    EXPECT_EQ(step.I2C_tries, -1) << c.text;
  }
}

TEST(HardwareChecks, SequenceCombineAndItems) {
  pugi::xml_document document;
  std::vector<hwtest::I2CTest> checks;
  checks.emplace_back(
      parse(document, "<Seq Type='I2C' Name='Pair'><TestStep CMD='0x01'/><TestStep CMD='0x02'/></Seq>"));
  pugi::xml_document single;
  // An element without TestStep children is itself the single step, and its text is the name. "
  // Expander " and the nested "A" are joined with the leading blank kept; the blanks before the
  // end tag do not appear.
  checks.emplace_back(parse(single, "<One Type='I2C' CMD='0x01'> Expander <b>A</b>  </One>"));
  EXPECT_EQ(checks[0].I2C_name, "Pair");
  ASSERT_EQ(checks[0].I2C_steps.size(), 2u);
  EXPECT_EQ(checks[1].I2C_name, " Expander A");
  // The first step passed after three attempts, the second did not run.
  checks[0].I2C_steps[0].I2CStep_result = 0;
  checks[0].I2C_steps[0].I2C_tries = 3;
  // The step that did not run still holds 100010, which must win over the first step's 0. Its -1
  // tries must not lower the 3 attempts of the other step.
  checks[0].combine();
  EXPECT_EQ(checks[0].I2CTest_result, 100010);
  EXPECT_EQ(checks[0].I2C_tries_needed, 3);
  checks[1].I2C_steps[0].I2CStep_result = 0;
  checks[1].I2C_steps[0].I2C_tries = 3;
  checks[1].combine();
  pugi::xml_document out;
  pugi::xml_node parent = out.append_child("Check");
  hwtest::appendI2CTestResults(checks, parent, 0);
  // A combined 100010 is written as "HardwareError", a 0 as "True".
  EXPECT_STREQ(parent.child("ID0").attribute("Passed").value(), "HardwareError");
  EXPECT_STREQ(parent.child("ID1").attribute("Device").value(), " Expander A");
  EXPECT_STREQ(parent.child("ID1").attribute("Passed").value(), "True");
  EXPECT_STREQ(parent.child("ID1").attribute("TriesNeeded").value(), "3");
  // One failed check is enough, although the second one passed.
  EXPECT_FALSE(hwtest::allI2CTestsPassed(checks));
}

}  // namespace
