// The channel update commands of the update engine through the exports, on
// a simulated 4130 LV: its analog reference reaches the calibration PWM
// register (the code interpolated from the board's calibration points,
// checked in exact arithmetic), the direct calibration PWM command, the
// identification LED the board does not have, and the CAN and UART passes
// of a board without such channels.
#include <boost/rational.hpp>
#include <cstdint>

#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

constexpr const char* kARef = "BoardId0/ARef0";
constexpr int32_t kCalPwmRegister = bar1Register(0x140);
constexpr int32_t kUpdateCalPwm = 0x0433;

class UpdateEngine : public HostTest {
 protected:
  void openBoard() {
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnWarning")));
    ASSERT_EQ(start().result, 0);
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
    ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  }
  static int32_t calPwm() { return getNumber(0, kCalPwmRegister).value & 0xFFFFF; }
};

// The listing's calibration points of the 4130 LV: 1 V, 5 V, 9 V.
int64_t expectedCode(const boost::rational<int64_t>& volts) {
  using R = boost::rational<int64_t>;
  const R lo = volts <= 5 ? R(1) : R(5);
  const int64_t loCode = volts <= 5 ? 104858 : 524288;
  const int64_t hiCode = volts <= 5 ? 524288 : 943718;
  const R code = R(loCode) + (volts - lo) * R(hiCode - loCode) / R(4);
  return boost::rational_cast<int64_t>(code + R(1, 2));  // positive: half up is half away from zero
}

TEST_F(UpdateEngine, TheReferenceVoltageReachesTheCalibrationPwm) {
  openBoard();
  ASSERT_EQ(setText(kARef, "Mode", "RefPosOutEn"), ERR_NONE);
  const struct {
    const char* value;
    boost::rational<int64_t> volts;
  } cases[] = {{"5 V", 5}, {"3 V", 3}, {"2500 mV", boost::rational<int64_t>(5, 2)}, {"7.5 V", {15, 2}}};
  for (const auto& c : cases) {
    ASSERT_EQ(setText(kARef, "Value", c.value), ERR_NONE) << c.value;
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERR_NONE) << c.value;
    EXPECT_EQ(calPwm(), expectedCode(c.volts)) << c.value;
  }
  // Nothing changed since: the register stays as the last update left it.
  ASSERT_EQ(api().SetParam_i32(0, kCalPwmRegister, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERR_NONE);
  EXPECT_EQ(calPwm(), 0);
  // Reference 1 is not there: nothing happens.
  ASSERT_EQ(setText(kARef, "Value", "5 V"), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 1), ERR_NONE);
  EXPECT_EQ(calPwm(), 0);
}

TEST_F(UpdateEngine, TheCalibrationPwmCommandKeepsTheRegistersUpperBits) {
  openBoard();
  ASSERT_EQ(api().SetParam_i32(0, kCalPwmRegister, static_cast<int32_t>(0xFFF00000u)), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCalPwm, 0x500), ERR_NONE);
  EXPECT_EQ(static_cast<uint32_t>(getNumber(0, kCalPwmRegister).value), 0xFFF00500u);
  // A code beyond the 20 bits is refused, not cut.
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCalPwm, 0x1FFFFF), ERR_INTERNAL_ERROR);
  EXPECT_EQ(static_cast<uint32_t>(getNumber(0, kCalPwmRegister).value), 0xFFF00500u);
}

TEST_F(UpdateEngine, ABoardWithoutLedCanOrUartAnswersAsSuch) {
  openBoard();
  EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_ON, 1), WARNING_IDLEDBOARD_NOT_SUPPORTED);
  EXPECT_EQ(api().SetParam_i32(0, CMD_IDLED_BOARD_OFF, 3), WARNING_IDLEDBOARD_NOT_SUPPORTED);
  for (int32_t command : {CMD_UPDATE_PARAM_CAN, CMD_UPDATE_PARAM_CANFD, CMD_UPDATE_PARAM_UART}) {
    EXPECT_EQ(api().SetParam_i32(0, command, 100000), ERR_NONE) << command;
  }
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "WARNING_IDLEDBOARD_NOT_SUPPORTED (-100502)").empty());
}

}  // namespace
}  // namespace korva_host
