// The bring-up step of the 4312 dLV boards, which their board descriptions
// name in their init sequences.
#pragma once

// All 24 pins of the central expander outputs, then (unless that failed
// with an error) outputs 0x10FFFF and 0, each held 10 ms; the TMP112 at
// 0x90 on bus 0x20000 configured with 0x60A0; the identification LED
// colour 2. Every step runs; results merged.
int initKorva_4312_Family(int nBoardNo);
