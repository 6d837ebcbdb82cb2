// How the node date and time dialog shows the PC's offset from UTC.
#pragma once
#include <string>

namespace node_dialogs {

// The sign, the whole hours of the offset's size and, when there are
// minutes, the minutes as two digits with no separator: 19800 s "530",
// -12600 s "-330", -18000 s "-5", 0 "0".
std::string formatUtcOffset(int seconds);

}  // namespace node_dialogs
