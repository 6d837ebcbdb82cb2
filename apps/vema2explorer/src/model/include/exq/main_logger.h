// The main program's channel logger, "VEMA2EXPLORER": the records the user
// reads about the program as a whole (where its configuration lies, what it
// saved) rather than about one of its parts.
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(VEMA2EXPLORER);

namespace exq {

inline ::uni::log::ChannelLogger& mainChannelLogger() { return unilogger_VEMA2EXPLORER::get(); }

}  // namespace exq
