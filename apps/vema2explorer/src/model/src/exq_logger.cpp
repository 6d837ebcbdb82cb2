// The one definition of the system model's channel logger.
#include "exq_logger.h"

UNI_DEFINE_CHANNEL_LOGGER(EXQ);
