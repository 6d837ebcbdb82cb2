// The bring-up of the 67xx analog-output boards ("initKorva_67xx_AO").
#pragma once

// Control register 0x140, then every AO channel's module: multiplexer
// path, all expander pins outputs, and (with the family's channel updater)
// the module's initial settings. A channel whose path or expander fails is
// skipped; every result is merged.
int initKorva_67xx_AO(int board_no);
