// The counter, board-counter and discrete update commands and the discrete
// output commands of a simulated 4130 LV through the exports. The board has
// none of these channels: each command is served and finds nothing to do,
// and the discrete pass refuses a channel outside its conditions.
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

class CounterDiscreteUpdates : public HostTest {};

TEST_F(CounterDiscreteUpdates, TheCommandsAreServedOnABoardWithoutSuchChannels) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
  ASSERT_EQ(start().result, 0);
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  const struct {
    int command, value, result;
  } cases[] = {
      {CMD_UPDATE_PARAM_CNT, 100000, ERR_NONE},       {CMD_UPDATE_PARAM_CNT, 3, ERR_NONE},
      {CMD_UPDATE_PARAM_BOARD_CNT, 100000, ERR_NONE}, {CMD_UPDATE_PARAM_BOARD_CNT, 0, ERR_NONE},
      {CMD_UPDATE_PARAM_DI, 100000, ERR_NONE},        {CMD_UPDATE_PARAM_DI, 100001, ERR_NONE},
      {CMD_UPDATE_PARAM_DI, 64, ERR_INTERNAL_ERROR},  {CMD_DISCRET_STATE_SET, 3, ERR_NONE},
      {CMD_DISCRET_STATE_SET, 100000, ERR_NONE},      {CMD_DISCRET_GROUP32_SET, 0x55, ERR_DI_CHANNEL_NOT_VALID},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api().SetParam_i32(0, c.command, c.value), c.result)
        << std::hex << c.command << " " << std::dec << c.value;
  stop();
  EXPECT_EQ(linesWith(developerLog(),
                      "Condition nChannelNo < MAX_CHANNEL_COUNT_DIO || nChannelNo == UPDATE_ALL_CHANNELS || "
                      "nChannelNo == UPDATE_GROUP_CHANNELS failed")
                .size(),
            1u);
}

}  // namespace
}  // namespace korva_host
