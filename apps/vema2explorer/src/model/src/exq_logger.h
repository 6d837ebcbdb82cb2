// The system model's channel logger, "EXQ".
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(EXQ);
