// The init functions of the digital boards (DIO64, DI48).
#pragma once

// The LM73 alert pin, the output register of the PCA9554 at hardware
// address 2 on the base-board bus set to 0xC0, the identification LED on.
// Results merged.
int initKorva_DIO64(int nBoardNo);

// The LM73 alert pin only; its result.
int initKorva_DI48(int nBoardNo);
