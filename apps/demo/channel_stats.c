/* Sample slots, sample extraction, channel statistics and the scaling to
 * the channel's unit of a host. */
#include "channel_stats.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* The unsigned value of attribute `name` inside [element, end), or -1. */
static long attributeValue(const char* element, const char* end, const char* name) {
  char pattern[32];
  size_t length = strlen(name);
  /* The 4 are the leading blank, the equals sign, the quote and the terminating NUL. */
  if (length + 4 > sizeof pattern) return -1;
  /* The blank keeps "size" from matching the tail of a longer attribute name. */
  pattern[0] = ' ';
  memcpy(pattern + 1, name, length);
  memcpy(pattern + 1 + length, "=\"", 3);
  const char* found = strstr(element, pattern);
  /* strstr does not stop at `end`, so a match beyond it belongs to a later element and counts as
     missing. */
  if (!found || found >= end) return -1;
  const char* digits = found + strlen(pattern);
  /* strtol would also take leading blanks and a sign; asking for a digit first rules both out. */
  if (*digits < '0' || *digits > '9') return -1;
  char* stop = NULL;
  long value = strtol(digits, &stop, 10);
  return stop && *stop == '"' ? value : -1;
}

int korvaFindSampleSlot(const char* document, const char* name, KorvaSampleSlot* slot) {
  if (!document || !name || !slot) return -1;
  char pattern[64];
  size_t length = strlen(name);
  if (length + 9 > sizeof pattern) return -1;
  memcpy(pattern, " name=\"", 7);
  memcpy(pattern + 7, name, length);
  /* Copies the closing quote and the NUL. The quote keeps "AI1" from matching "AI10". */
  memcpy(pattern + 7 + length, "\"", 2);
  for (const char* at = strstr(document, pattern); at; at = strstr(at + 1, pattern)) {
    const char* channelEnd = strstr(at, "</Channel>");
    const char* sample = strstr(at, "<Sample ");
    /* No sample before the next closing Channel tag: go on to the next place with this name. */
    if (!channelEnd || !sample || sample > channelEnd) continue;
    const char* sampleEnd = strchr(sample, '>');
    if (!sampleEnd) return -1;
    long offset = attributeValue(sample, sampleEnd, "offset");
    long size = attributeValue(sample, sampleEnd, "size");
    /* A sample that was found but is unusable ends the search; `slot` is written only on success. */
    if (offset < 0 || size < 1 || size > 32) return -1;
    slot->offset = (uint32_t)offset;
    slot->size = (uint32_t)size;
    return 0;
  }
  return -1;
}

int32_t korvaSampleAt(const uint8_t* scan, size_t scanBytes, KorvaSampleSlot slot) {
  if (!scan || slot.size < 1 || slot.size > 32) return 0;
  size_t first = slot.offset / 8u;
  size_t last = (slot.offset + slot.size - 1u) / 8u;
  if (last >= scanBytes) return 0;
  /* 32 bits that start at bit 7 of a byte reach into a fifth byte, so 32 bits would not hold them. */
  uint64_t bits = 0;
  /* Runs from the last byte down to the first, so later bytes end up higher. For offset 12 and
     size 12, bytes 1 and 2 holding E0 and FF give 0xFFE0, and the shift and mask leave 0xFFE. */
  for (size_t i = last + 1; i-- > first;) bits = bits << 8 | scan[i];
  bits >>= slot.offset % 8u;
  uint64_t mask = (UINT64_C(1) << slot.size) - 1u;
  bits &= mask;
  uint64_t sign = UINT64_C(1) << (slot.size - 1u);
  /* Flipping the sign bit and subtracting it extends the sign: 0xFFE becomes 0x7FE, less 0x800 is
     -2. */
  return (int32_t)((int64_t)(bits ^ sign) - (int64_t)sign);
}

void korvaStatsInit(KorvaChannelStats* stats) {
  memset(stats, 0, sizeof *stats);
  /* Opposite extremes let the first sample set both; without samples min stays above max. */
  stats->min = INT32_MAX;
  stats->max = INT32_MIN;
}

void korvaStatsAdd(KorvaChannelStats* stats, int32_t sample) {
  /* Must run before `previous` and `count` are updated. Only a step from below 0 to 0 or above
     counts, so -1, 0, 1 is one crossing and the divisor is at least 1. With -30 at index 4 and
     then 10, the crossing is at 4 + 30 / 40 = 4.75. */
  if (stats->count > 0 && stats->previous < 0 && sample >= 0) {
    /* The line through both samples reaches 0 this far after the previous. */
    double at = (double)(stats->count - 1) + (double)-stats->previous / ((double)sample - (double)stats->previous);
    if (stats->crossings == 0) stats->firstCrossing = at;
    stats->lastCrossing = at;
    ++stats->crossings;
  }
  if (sample < stats->min) stats->min = sample;
  if (sample > stats->max) stats->max = sample;
  stats->sum += sample;
  /* The cast comes first, as the square can overflow 32 bits. */
  stats->sumSquares += (double)sample * sample;
  stats->previous = sample;
  ++stats->count;
}

double korvaStatsMean(const KorvaChannelStats* stats) { return stats->count ? stats->sum / (double)stats->count : 0.0; }

double korvaStatsRms(const KorvaChannelStats* stats) {
  return stats->count ? sqrt(stats->sumSquares / (double)stats->count) : 0.0;
}

double korvaStatsFrequency(const KorvaChannelStats* stats, double sampleRate) {
  if (stats->crossings < 2 || stats->lastCrossing <= stats->firstCrossing) return 0.0;
  /* n crossings enclose n - 1 periods: 11 crossings from 50 to 1050 at 10000 scans/s give 10 *
     10000 / 1000 = 100 Hz. */
  return (double)(stats->crossings - 1) * sampleRate / (stats->lastCrossing - stats->firstCrossing);
}

double korvaCountToUnit(const KorvaChannelScale* scale, double count) { return count * scale->scale + scale->offset; }

double korvaStatsRmsInUnit(const KorvaChannelStats* stats, const KorvaChannelScale* scale) {
  if (!stats->count) return 0.0;
  /* The mean of (s x + o)^2 is s^2 mean(x^2) + 2 s o mean(x) + o^2. */
  const double n = (double)stats->count;
  const double s = scale->scale;
  const double o = scale->offset;
  const double meanSquare = s * s * stats->sumSquares / n + 2.0 * s * o * stats->sum / n + o * o;
  /* Rounding can leave a tiny negative value when the terms cancel, and sqrt would turn that into
     NaN. */
  return sqrt(meanSquare > 0.0 ? meanSquare : 0.0);
}

void korvaSineInUnit(const KorvaChannelScale* scale, double fraction, double* peak, double* rms) {
  const double amplitude = fraction * (scale->rangeMax - scale->rangeMin) / 2.0;
  /* The middle adds its square to the mean square. For 0..10 and a fraction of 0.8 the peak is 4
     and the RMS sqrt(25 + 8), about 5.74. */
  const double middle = (scale->rangeMax + scale->rangeMin) / 2.0;
  *peak = amplitude;
  *rms = sqrt(middle * middle + amplitude * amplitude / 2.0);
}
