// Where the measurement writes its lines: the server hands in its "CAL_LOG"
// channel at severity info (lines may begin with "ERROR:" or "WARNING:").
#pragma once

#include <functional>
#include <string>

namespace korva_cal {

using MeasLog = std::function<void(const std::string&)>;

// The number written from the first decimal digit of `name` to its end
// ("AI12" gives 12), or -1 when the name holds no digit or the digits are
// not its whole rest ("G1a"); `malformed` tells the second case apart so
// that the caller can say so once.
struct ChannelIndex {
  int value = -1;
  bool malformed = false;
};
ChannelIndex channelIndexOf(const std::string& name);

}  // namespace korva_cal
