// A recording stand-in of the board's logical reset for the default
// configuration tests: it notes each call with its variant, changes the
// board record's settings as a reset would, and gives the AI0 range its
// default through the recording rows.
#pragma once
#include <utility>
#include <vector>

namespace config_test {

inline constexpr const char* kDefaultConfigProperties =
    "<Properties><AcquisitionProperties><AcqProp><SampleRate Unit='Hz'><Value>1</Value></SampleRate></AcqProp>"
    "</AcquisitionProperties><ChannelProperties><AI0><Range Unit='V'><Value>1</Value></Range></AI0>"
    "</ChannelProperties><BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo></Properties>";

struct RecordingReset {
  std::vector<std::pair<int, bool>> calls;  // board, settings only
  int code = 0;
};
RecordingReset& recordingReset();
void installRecordingReset();

}  // namespace config_test
