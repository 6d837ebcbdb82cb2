// The calibration server's channel logger `calLogger` on "CAL_LOG". Pulls
// in Boost.Log: include it in sources only.
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(CAL_LOG);

namespace korva_cal {
inline uni::log::ChannelLogger& calLogger() { return unilogger_CAL_LOG::get(); }
}  // namespace korva_cal

#define CAL_LOG(SEVERITY) UNI_LOG(CAL_LOG, SEVERITY)
