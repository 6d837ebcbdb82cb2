// The board manager's share of the driver start and stop.
#pragma once

struct DriverSteps;

// Installs the board manager's steps, keeping the steps other parts
// installed before: the board manager is created before the other managers
// and released after them; discovery is the board step; teardown leaves
// fresh empty boards.
void installBoardManagerSteps(DriverSteps& steps);
