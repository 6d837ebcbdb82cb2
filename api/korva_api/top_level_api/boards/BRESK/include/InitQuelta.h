// The bring-up of the Bresk I/O modules ("initQuelta"): the module's
// start-up block (register space 4), every AI channel's front-end expander
// as outputs with its common-mode trim, then the module expander as
// outputs. Every channel is visited; results merged.
#pragma once

int initQuelta(int board);
