// The bring-up step of the second-generation chassis controller.
#pragma once

// Nothing family-specific to set up: the common steps of the board
// bring-up cover the controller. Always 0.
int initChassisController(int boardno);
