// The analog-reference update: the 41xx calibration interpolation against
// exact rational arithmetic, the calibration PWM register, the factory and
// the pass over a board of the driver model.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardRegisters.h"
#include "IfUpdateARef.h"
#include "KorvaIoctl.h"
#include "ParamUpdateChannelARef.h"
#include "ValueUnit.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

using param_update_a_ref::CalPoints;
using Rational = boost::rational<std::int64_t>;

// A float voltage as the exact fraction it holds (the voltages of these
// tables are binary fractions).
Rational exactVolts(float v) {
  // The cast truncates, so the fraction is exact only for multiples of 1/1024: 1.75 gives
  // 1792/1024. The check on the next line turns a lossy table voltage into a test failure.
  const std::int64_t scaled = static_cast<std::int64_t>(v * 1024.0f);
  EXPECT_EQ(static_cast<float>(scaled) / 1024.0f, v) << "not a multiple of 1/1024";
  return Rational(scaled, 1024);
}

// The code on the line through the two chosen points, rounded half away
// from zero, in exact arithmetic.
std::int64_t expectedCode(float loV, std::int32_t loC, float hiV, std::int32_t hiC, float v) {
  // For the uneven table at 1.0 V: 117 + 0.75 * 89884 / 1.5 = 45059. Equal voltages would make the
  // divisor zero, so the two points must differ.
  const Rational x =
      Rational(loC) + (exactVolts(v) - exactVolts(loV)) * Rational(hiC - loC) / (exactVolts(hiV) - exactVolts(loV));
  // Rounding works on the magnitude and restores the sign last, which makes halves move away from
  // zero on both sides. For example, -7373.33 becomes 7373.33, plus 1/2 is 7373.83, floored 7373,
  // returned as -7373.
  const Rational magnitude = x < 0 ? -x : x;
  const std::int64_t whole = boost::rational_cast<std::int64_t>(magnitude + Rational(1, 2));
  const std::int64_t floored = whole > 0 && Rational(whole) > magnitude + Rational(1, 2) ? whole - 1 : whole;
  return x < 0 ? -floored : floored;
}

// A point whose text is no number is left out and named in the log; the
// first point of a voltage wins; only "ID…" children count.
TEST(ARefCalPointsTest, PointsThatAreNoNumbersAreSkippedAndLogged) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<d><CalMethod><ID0>0.0</ID0><ID1>2.5x</ID1><ID2>5.0</ID2><ID3>1e</ID3><ID4>5.0</ID4><X5>7</X5></CalMethod>"
      "<BaseCal><ID0>1000</ID0><ID1>3000</ID1><ID2>9000</ID2><ID3>4000</ID3><ID4>7777</ID4><X5>1</X5></BaseCal></d>"));
  korva_test::CapturedDevLog errors{LogOnError};
  CalPoints points;
  // Bad points do not fail the parse: the answer stays 0, and the log is the only sign that
  // something was dropped.
  EXPECT_EQ(param_update_a_ref::parseCalPointNodes(document.child("d").child("CalMethod"),
                                                   document.child("d").child("BaseCal"), points),
            0);
  // Of the five IDs, ID1 and ID3 drop out for their text, and ID4 repeats 5.0 V, so its 7777 does
  // not replace the 9000 of ID2.
  EXPECT_EQ(points, (CalPoints{{0.0f, 1000}, {5.0f, 9000}}));
  const std::string log = errors.all();
  EXPECT_NE(log.find("ID1"), std::string::npos) << log;
  EXPECT_NE(log.find("ID3"), std::string::npos) << log;
}

TEST(ARefInterpolationTest, CodesLieOnTheLineThroughTheNearestPoints) {
  const CalPoints two = {{1.0f, 1000}, {2.0f, 2000}};
  const CalPoints three = {{1.0f, 1000}, {2.0f, 2000}, {4.0f, 3000}};
  const CalPoints falling = {{1.0f, 2000}, {2.0f, 1000}};
  const CalPoints uneven = {{0.25f, 117}, {1.75f, 90001}, {3.5f, 400003}};
  // Both loV and hiV must be keys of the case's table, because the loop looks up their codes with
  // at(), which throws for a missing voltage.
  const struct Case {
    const char* name;
    const CalPoints* points;
    float volts;
    // The two points the line goes through.
    float loV, hiV;
    std::int64_t code;
  } cases[] = {
      {"between", &two, 1.5f, 1.0f, 2.0f, 1500},
      {"above the highest", &two, 2.5f, 1.0f, 2.0f, 2500},
      {"below the lowest", &two, 0.5f, 1.0f, 2.0f, 500},
      {"exact point", &two, 2.0f, 1.0f, 2.0f, 2000},
      {"between the second and third", &three, 3.0f, 2.0f, 4.0f, 2500},
      {"falling table", &falling, 1.5f, 1.0f, 2.0f, 1500},
      {"falling, extrapolated", &falling, 3.0f, 1.0f, 2.0f, 0},
      {"uneven steps", &uneven, 1.0f, 0.25f, 1.75f, 45059},
      {"uneven, far above", &uneven, 9.75f, 1.75f, 3.5f, 1507153},
      {"uneven, below", &uneven, 0.125f, 0.25f, 1.75f, -7373},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto code = param_update_a_ref::interpolateCalPwm(*c.points, c.volts);
    ASSERT_TRUE(code.has_value());
    // Checked twice: against exact arithmetic through the named points, which proves the right
    // pair was chosen, and against a literal, which would expose a mistake in expectedCode itself.
    EXPECT_EQ(*code, expectedCode(c.loV, c.points->at(c.loV), c.hiV, c.points->at(c.hiV), c.volts));
    // Interpolation does not clamp. The results 1507153 and -7373 both lie outside the 20-bit
    // register field, and refusing such codes is left to setCalPwm.
    EXPECT_EQ(*code, c.code);
  }
  // The single point sits exactly at the requested voltage and still yields no code, so an exact
  // match does not replace the need for two points.
  EXPECT_FALSE(param_update_a_ref::interpolateCalPwm({{1.5f, 1500}}, 1.5f)) << "one point is no line";
  EXPECT_FALSE(param_update_a_ref::interpolateCalPwm({}, 1.5f));
}

// Runs the updaters against one modelled board: tests fill the global board record and the XML
// documents, call the updater or the pass, then read the register back from the model.
class ARefBoardTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    g_boardProps[0].DeviceIndex = 0;
    // The model, the board count and the device index are set before the open. A failed open is
    // fatal here, so the test body is skipped.
    ASSERT_TRUE(RtOpen(0));
    // The force flags are process-wide state. They are cleared before and after each test so that
    // a forced case cannot make another test's unflagged channel update.
    apiConfigState().forceUpdateChannel.fill(false);
  }
  void TearDown() override {
    apiConfigState().forceUpdateChannel.fill(false);
    RtClose(0);
    BoardFixture::TearDown();
  }
  // Replaces the whole property document with one holding just the updater name, the key by which
  // the factory and the pass find their updater.
  void describe(const std::string& aRefType) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<BoardProperties><BoardSetup><BaseBoard><Updater><ARefUpdateType>" + aRefType +
                             "</ARefUpdateType></Updater></BaseBoard></BoardSetup></BoardProperties>";
    EXPECT_TRUE(document->load_string(text.c_str()));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  }
  // Base EEPROM calibration points "ID0".."IDn".
  void calibrate(const std::string& calMethod, const std::string& baseCal) {
    // Voltages go below CalMethod and codes below BaseCal; a point exists only where the same ID
    // appears in both lists.
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<BaseEEProm><CalMethod><IntRef>" + calMethod + "</IntRef></CalMethod><BaseCal><IntRef>" +
                             baseCal + "</IntRef></BaseCal></BaseEEProm>";
    EXPECT_TRUE(document->load_string(text.c_str()));
    getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(document, 0);
  }
  // Writes the record directly and raises no update-needed flag, so tests of the pass must set
  // that flag themselves.
  static void setReference(float value, std::uint32_t unit) {
    g_boardProps[0].ARefChnProp.Value.value = value;
    g_boardProps[0].ARefChnProp.Value.unit = unit;
  }
  // Returns the full 32-bit register, so comparisons also cover bits 20..31, which a code update
  // must preserve.
  std::uint32_t pwm() const { return boards[0]->reg(1, 0x140); }
};

constexpr std::uint32_t kVolt = 0x10000;
const std::uint32_t kMilliVolt = unitFromName("mV");

TEST_F(ARefBoardTest, TheReferenceVoltageBecomesTheCalibrationCode) {
  // ID3 has a voltage but no code, so 5.0 V forms no point. The request for 3.0 V falls between
  // 2.0 and 4.0: 2000 + 1000 / 2 = 2500.
  calibrate("<ID0>1.0</ID0><ID1>2.0</ID1><ID2>4.0</ID2><ID3>5.0</ID3>",
            "<ID0>1000</ID0><ID1>2000</ID1><ID2>3000</ID2>");
  param_update_a_ref::Korva41xx updater;
  boards[0]->setReg(1, 0x140, 0xABC00000);
  const struct Case {
    float value;
    std::uint32_t unit;
    std::uint32_t code;
  } cases[] = {{1.5f, kVolt, 1500}, {3.0f, kVolt, 2500}, {2000.0f, kMilliVolt, 2000}, {0.5f, kVolt, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setReference(c.value, c.unit);
    EXPECT_EQ(updater.updateHardware(0, 0), 0);
    // The register is not reset between cases, so the old code must be replaced and not merged:
    // 1500 | 2500 would read 3548.
    EXPECT_EQ(pwm(), 0xABC00000u | c.code);
  }
  EXPECT_EQ(updater.updateHardware(0, 1), ERR_AREF_CHANNEL_NOT_VALID);
  setReference(1.5f, 0x20000);  // not a voltage
  EXPECT_EQ(updater.updateHardware(0, 0), ERR_INTERNAL_ERROR);
}

// The reset's mode "RefPosOutDis" has no value: the record holds the
// not-used marker, which is no voltage to refuse and nothing to write.
TEST_F(ARefBoardTest, AModeWithoutAValueWritesNothingAndSucceeds) {
  describe("ARefUpdate_41XX");
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountARef = 1;
  calibrate("<ID0>1.0</ID0><ID1>2.0</ID1>", "<ID0>1000</ID0><ID1>2000</ID1>");
  param_update_a_ref::Korva41xx updater;
  // 0x77 is a recognisable old content; finding it unchanged shows that success was reported
  // without a write.
  boards[0]->setReg(1, 0x140, 0x77);
  setReference(2147482624.0f, 0xFFFF0001u);
  EXPECT_EQ(updater.updateHardware(0, 0), 0);
  EXPECT_EQ(pwm(), 0x77u);
  // The direct call above ignores this flag, but the pass skips an unflagged channel, and then the
  // unchanged register would prove nothing.
  g_boardProps[0].UpdateState.ARefChannel[0].UpdateNeeded = 1;
  EXPECT_EQ(ParamUpdateChannelARef(0, 100000), 0);
  EXPECT_EQ(pwm(), 0x77u);
  EXPECT_EQ(g_boardProps[0].UpdateState.ARefChannel[0].UpdateNeeded, 0) << "done, not pending";
}

TEST_F(ARefBoardTest, MissingOrTooFewPointsAreAnError) {
  param_update_a_ref::Korva41xx updater;
  setReference(1.5f, kVolt);
  boards[0]->setReg(1, 0x140, 0x77);
  {
    korva_test::CapturedDevLog log{LogDeveloperDebug};
    // One point at exactly the reference voltage is still too few, so the update must fail instead
    // of using its code 1500.
    calibrate("<ID0>1.5</ID0>", "<ID0>1500</ID0>");
    EXPECT_EQ(updater.updateHardware(0, 0), ERR_INTERNAL_ERROR);
    bool said = false;
    // Trace lines may be captured alongside the message, so the whole log is searched, not one
    // fixed entry.
    for (const std::string& line : log.texts()) said |= line.find("Unable to interpolate CalPWM") != std::string::npos;
    EXPECT_TRUE(said);
  }
  getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(nullptr, 0);
  EXPECT_EQ(updater.updateHardware(0, 0), ERR_INTERNAL_ERROR);
  calibrate("<ID0>1.0</ID0><ID1>2.0</ID1>", "");
  EXPECT_EQ(updater.updateHardware(0, 0), ERR_INTERNAL_ERROR) << "no BaseCal partners";
  // Checked once at the end: none of the three failures above may have changed the register.
  EXPECT_EQ(pwm(), 0x77u);
}

TEST_F(ARefBoardTest, TheCalibrationCodeKeepsTheUpperBitsAndNeverSpillsIntoThem) {
  param_update_a_ref::Korva41xx updater;
  boards[0]->setReg(1, 0x140, 0xFFF00000);
  EXPECT_EQ(updater.setCalPwm(0, 0x500), 0);
  EXPECT_EQ(pwm(), 0xFFF00500u);
  // 0x1FFFFF has bit 20 set and -1 has every bit set. Both must be refused outright, since masking
  // them to 20 bits would store a wrong code silently.
  for (int code : {0x1FFFFF, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(updater.setCalPwm(0, code), ERR_INTERNAL_ERROR);
    EXPECT_EQ(pwm(), 0xFFF00500u);
  }
  // The largest code that fits: 0xFFF00000 | 0xFFFFF fills the word, so the upper limit is
  // inclusive.
  EXPECT_EQ(updater.setCalPwm(0, 0xFFFFF), 0);
  EXPECT_EQ(pwm(), 0xFFFFFFFFu);

  // A failed read writes nothing (it would clear bits 20..31).
  boards[0]->setReg(1, 0x140, 0xFFF00000);
  // Setting the code is a read-modify-write. Just the next read is made to fail, and the register
  // must then stay as it was.
  boards[0]->failNextCalls(KORVA_BAR_GET, 1);
  EXPECT_EQ(updater.setCalPwm(0, 0x500), ERR_INTERNAL_ERROR);
  EXPECT_EQ(pwm(), 0xFFF00000u);
  // A refused write is reported, also through the update.
  boards[0]->failCall(KORVA_BAR_SET);
  EXPECT_EQ(updater.setCalPwm(0, 0x500), ERR_INTERNAL_ERROR);
  calibrate("<ID0>1.0</ID0><ID1>2.0</ID1>", "<ID0>1000</ID0><ID1>2000</ID1>");
  setReference(1.5f, kVolt);
  // The write refusal is still active here. Calibration and reference are valid, so the error can
  // come only from setCalPwm, whose result updateHardware must pass on.
  EXPECT_EQ(updater.updateHardware(0, 0), ERR_INTERNAL_ERROR);
  boards[0]->clearInjections();
}

TEST_F(ARefBoardTest, TheFactoryChoosesByNameWithoutRegardToCase) {
  const struct Case {
    const char* name;
    // The value 1 serves as a marker for a null updater, not as a result code. The None updater
    // answers 0 without calibration data, which is why this test supplies none.
    int updateResult;  // of updateHardware(0, 0); 1: no updater
  } cases[] = {
      {"ARefUpdate_None", 0},
      {"arefupdate_none", 0},
      {"ARefUpdate_Other", 1},
      // A family's name: its family enters the updater, and none is linked
      // into this program.
      {"ARefUpdate_BRESK", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    describe(c.name);
    const auto updater = param_update_a_ref::createUpdateARef(0);
    ASSERT_EQ(updater == nullptr, c.updateResult == 1);
    if (updater) {
      EXPECT_EQ(updater->updateHardware(0, 0), c.updateResult);
    }
  }
  EXPECT_EQ(param_update_a_ref::createUpdateARef(129), nullptr);
  EXPECT_EQ(param_update_a_ref::createUpdateARef(-1), nullptr);
}

TEST_F(ARefBoardTest, ThePassUpdatesReferenceZeroWhenAddressedAndFlagged) {
  describe("ARefUpdate_41XX");
  calibrate("<ID0>1.0</ID0><ID1>2.0</ID1>", "<ID0>1000</ID0><ID1>2000</ID1>");
  setReference(1.5f, kVolt);
  BOARD_PROP& record = g_boardProps[0];
  // Two references are declared so that channel 1 can be addressed and flagged, although the pass
  // works on reference 0 alone.
  record.FeatureInfo.Board.MaxChannelCountARef = 2;
  auto& flags = record.UpdateState.ARefChannel;
  const struct Case {
    const char* name;
    int selector;
    std::uint8_t flag0, flag1;
    bool forced;
    bool written;
    std::uint8_t flag0After;
  } cases[] = {
      {"selector 1 of two", 1, 1, 1, false, false, 1},
      {"all, flagged", 100000, 1, 0, false, true, 0},
      {"all, not flagged", 100000, 0, 0, false, false, 0},
      {"forced, not flagged", 0, 0, 0, true, true, 0},
      {"group without channel 0", 100001, 1, 0, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed for each case, because a leftover 1500 from an earlier case would look like a write.
    boards[0]->setReg(1, 0x140, 0);
    flags[0].UpdateNeeded = c.flag0;
    flags[1].UpdateNeeded = c.flag1;
    apiConfigState().forceUpdateChannel.fill(c.forced);
    EXPECT_EQ(ParamUpdateChannelARef(0, c.selector), 0);
    EXPECT_EQ(pwm(), c.written ? 1500u : 0u);
    EXPECT_EQ(flags[0].UpdateNeeded, c.flag0After);
    // The flag of channel 1 keeps its value in every case, even when selector 1 addresses it while
    // it is raised.
    EXPECT_EQ(flags[1].UpdateNeeded, c.flag1);
  }
  // With forcing off, the raised flag alone makes the pass reach the failing update below.
  apiConfigState().forceUpdateChannel.fill(false);

  // An error keeps the change pending; no updater: 100004, and the
  // calibration PWM command has nothing to call.
  flags[0].UpdateNeeded = 1;
  setReference(1.5f, 0x20000);
  EXPECT_EQ(ParamUpdateChannelARef(0, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(flags[0].UpdateNeeded, 1);
  // An unknown name leaves the board without an updater, while the flag kept raised by the failed
  // update still asks for one.
  describe("nothing known");
  EXPECT_EQ(ParamUpdateChannelARef(0, 100000), ERR_BOARD_TYPE_NOT_VALID);
  // An empty optional means that there was no updater to call, which keeps it distinct from a
  // result code such as the 0 expected below.
  EXPECT_EQ(ARefSetCalPwm(0, 0x500), std::nullopt);
  describe("ARefUpdate_41XX");
  EXPECT_EQ(ARefSetCalPwm(0, 0x500), std::optional<int>(0));
  EXPECT_EQ(ParamUpdateChannelARef(129, 0), ERR_BOARD_NOT_FOUND);
}

}  // namespace
