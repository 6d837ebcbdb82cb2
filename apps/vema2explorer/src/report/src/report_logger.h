// The report rows' channel logger, "EXPLORER_REPORT".
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(EXPLORER_REPORT);
