// The UTC offset text of the node date and time dialog's title.
#include "dialogs/utc_offset_text.h"

#include <boost/format.hpp>
#include <cstdlib>

namespace node_dialogs {

std::string formatUtcOffset(int seconds) {
  // The size is split, not the signed value: flooring -12600 s would read
  // -4 hours and 30 minutes.
  const long size = std::labs(static_cast<long>(seconds));
  const long hours = size / 3600;
  const long minutes = size % 3600 / 60;
  std::string text = (seconds < 0 ? "-" : "") + std::to_string(hours);
  if (minutes > 0) text += (boost::format("%02d") % minutes).str();
  return text;
}

}  // namespace node_dialogs
