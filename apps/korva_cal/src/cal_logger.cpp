// The one definition of the calibration server's channel logger.
#include "korva_cal/cal_logger.h"

UNI_DEFINE_CHANNEL_LOGGER(CAL_LOG);
