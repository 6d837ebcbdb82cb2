// The node library's channel logger, "KORVANET".
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(KORVANET);
