// The one definition of the system model's channel logger and of the main
// program's.
#include "exq_logger.h"

#include "exq/main_logger.h"

UNI_DEFINE_CHANNEL_LOGGER(EXQ);
UNI_DEFINE_CHANNEL_LOGGER(VEMA2EXPLORER);
