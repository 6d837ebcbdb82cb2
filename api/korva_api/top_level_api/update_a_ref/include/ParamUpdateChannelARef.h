// The analog-reference update pass and the direct calibration PWM command.
#pragma once
#include <cstdint>
#include <optional>

// Updates analog reference 0 when the selector (a channel index, 100000 all,
// 100001 the channel group) addresses it and its update-needed byte is 1 (or
// the channel updates are forced): through the board's updater, 100004 when
// the board has none. Only a positive result is returned; its flag stays
// raised so the change is tried again. 256 for a board outside 0..128.
int ParamUpdateChannelARef(int nBoardNo, int nChannelNo);

// CMD_UPDATE_CALPWM: the code through the board's updater; no value when the
// board has none.
std::optional<int> ARefSetCalPwm(int nBoardNo, std::int32_t code);
