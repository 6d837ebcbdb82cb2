// The background-measurement record of one board.
#include "BackgroundMeasurementState.h"

void BackgroundMeasurementState::onBoardClear() {}
