// The acquisition control registers (ADC control word, start delay, start
// counter, external clock and trigger filters) and the sample-rate side of
// the clock path. Each takes the board index and answers a library result
// code: 0, a warning (negative) or an error (positive).
#pragma once
#include <cstdint>

// BAR1 0x7C: bit 0, master (12), start on internal signal 0/1 (6, 7),
// external clock select and data-latch bypass (16, 17) and the archetype's
// bits (11, 20); the clock path's own bits keep the register's value. The
// start delay is written first; its error leaves 0x7C unwritten. 100010
// for an unknown operation mode or channel count (the word is still
// written), without a clock path, or for a failed register access.
int ParamUpdateAcqAdcCon(int boardno);
// BAR1 0x84 bits 16..31: the start delay in steps of the "StartDelay"
// property's "Resolution" (rounded up). 100010 for a missing property or
// attribute, a resolution that is not above 0, a count beyond 16 bits or a
// failed register access (nothing written then).
int setStartDelay(int boardno);
// BAR1 0x80: StartCounter times the oversampling factor, minus one.
int ParamUpdateAcqStartCount(int boardno);
// BAR1 0x40B4 bits 0..7: the external clock (bits 0..3) and trigger
// (bits 4..7) filter codes. 100010 for a setting without a code or a
// failed register access.
int ParamUpdateAcqFilterExt(int boardno);

// The rate the board's clock path reaches for a wanted rate: the path's
// answer; 100010 without a clock path (`actual` untouched).
int calculateActualSamplingRate(int board_no, float wanted_sampling_rate, double& actual);
// Programs the clock path, then lets the AI channel updater follow the new
// rate: the digital filters of the used channels and the data-path
// settings of every channel below the board's AI channel count. A path
// error ends it; a path warning is kept unless a channel reports worse.
// 100004 when the board has AI channels but no AI channel updater (nothing
// is called then).
int updateClockPath(int board_no);
