// The one definition of the node library's channel logger.
#include "korvanet_api/korvanet_logger.h"

UNI_DEFINE_CHANNEL_LOGGER(KORVANET);
