// The calibration server's channel logger `calLogger` on "CAL_LOG". Pulls
// in Boost.Log: include it in sources only.
#pragma once
#include <string>
#include <string_view>

#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(CAL_LOG);

namespace korva_cal {
inline uni::log::ChannelLogger& calLogger() { return unilogger_CAL_LOG::get(); }

// Received bytes as the logs show them: printable ASCII, tabs and well-formed
// UTF-8 of printable characters stay, every other byte (control bytes such
// as NUL and ESC, DEL, C1 controls, broken sequences) becomes "\xHH", so
// that line noise cannot act on a terminal that prints a log.
std::string printableLogText(std::string_view received);
}  // namespace korva_cal

#define CAL_LOG(SEVERITY) UNI_LOG(CAL_LOG, SEVERITY)
