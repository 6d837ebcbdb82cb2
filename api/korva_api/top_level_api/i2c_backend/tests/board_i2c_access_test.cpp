// The board's I2C transport comes from its back ends, chosen by the
// description's "Devices/I2CAccess".
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "I2CAccess.h"
#include "KorvaBackends.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// Checks that getBoardI2CAccess hands out the transport which a board's description selects. The
// stub transport answers 0 to every transfer and touches no argument, since the tests compare only
// its pointer. The fixture registers a factory that returns this one shared object, describe
// installs a description on board 0 and has the back ends created from it, and the look-up must
// then give that same object or null.
struct SilentTransport : i2c::IfI2CAccess {
  int readCommandWord(std::uint8_t, std::uint32_t, std::uint8_t, std::uint16_t&) override { return 0; }
  int readByte(std::uint8_t, std::uint32_t, std::uint8_t&) override { return 0; }
  int writeByte(std::uint8_t, std::uint32_t, std::uint8_t, int&) override { return 0; }
  using i2c::IfI2CAccess::writeCommandByte;
  int writeCommandByte(std::uint8_t, std::uint32_t, std::uint8_t, std::uint8_t, int&) override { return 0; }
  int getType() const override { return i2c::kI2CAccessNone; }
};

class BoardI2CAccessTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    backendFactories().i2cAccess.registerType("I2CAccess_Fpga", [this](int) { return transport; });
  }
  void describe(const std::string& baseBoard) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<BoardProperties><BoardSetup><BaseBoard>" + baseBoard + "</BaseBoard></BoardSetup></BoardProperties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    // createAll picks the transport from the description, so the document has to be set first.
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  }
  std::shared_ptr<SilentTransport> transport = std::make_shared<SilentTransport>();
};

TEST_F(BoardI2CAccessTest, TheDescriptionChoosesTheTransport) {
  const struct {
    const char* baseBoard;
    bool found;
  } cases[] = {
      {"<Devices><I2CAccess>I2CAccess_Fpga</I2CAccess></Devices>", true},
      {"<Devices><I2CAccess> i2caccess_FPGA </I2CAccess></Devices>", true},
      {"<Devices><I2CAccess>I2CAccess_Other</I2CAccess></Devices>", false},
      {"<Devices/>", false},
  };
  // The cases run on board 0 one after the other, so the third also shows that createAll drops the
  // transport the second left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseBoard);
    describe(c.baseBoard);
    EXPECT_EQ(getBoardI2CAccess(0), c.found ? transport : nullptr);
  }
  EXPECT_EQ(getBoardI2CAccess(1), nullptr) << "no such board";
  EXPECT_EQ(getBoardI2CAccess(-1), nullptr);
}

TEST_F(BoardI2CAccessTest, WithoutABoardManagerTheLookUpThrows) {
  releaseBoardMgr();
  try {
    getBoardI2CAccess(0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Singleton not instantiated");
  }
  // Leaves a manager in place when the test ends; ADD_FAILURE is not fatal, so this is reached
  // also when nothing was thrown.
  createBoardMgr();
}

}  // namespace
}  // namespace korva_test
