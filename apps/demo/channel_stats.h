/* What a host does with the scans it copies out of a ring: find a channel's
 * sample slot in the scan descriptor document, take the channel's sample out
 * of one scan, keep running statistics of the samples (count, minimum,
 * maximum, mean, RMS and a frequency estimate from rising zero crossings),
 * and turn counts into values in the channel's unit with the scaling the
 * library publishes for the channel. Plain C, so the demo host and the host
 * tests use the same code. */
#ifndef KORVA_DEMO_CHANNEL_STATS_H
#define KORVA_DEMO_CHANNEL_STATS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where one sample of a channel lies in a scan, in bits. */
typedef struct KorvaSampleSlot {
  uint32_t offset;
  uint32_t size;
} KorvaSampleSlot;

/* Finds the first sample of the channel element named `name` ("AI0") in a
 * scan descriptor document. 0 when found, -1 when the document names no such
 * channel or its sample has no usable offset and size (1..32 bits). */
int korvaFindSampleSlot(const char* document, const char* name, KorvaSampleSlot* slot);

/* The signed sample of `slot` in a scan of `scanBytes` bytes (little endian,
 * sign-extended from the slot's size). A slot beyond the scan gives 0. */
int32_t korvaSampleAt(const uint8_t* scan, size_t scanBytes, KorvaSampleSlot slot);

typedef struct KorvaChannelStats {
  uint64_t count;
  int32_t min;
  int32_t max;
  double sum;
  double sumSquares;
  /* Rising zero crossings, in sample indices interpolated between the
   * samples on either side of the crossing. */
  uint64_t crossings;
  double firstCrossing;
  double lastCrossing;
  int32_t previous;
} KorvaChannelStats;

void korvaStatsInit(KorvaChannelStats* stats);
void korvaStatsAdd(KorvaChannelStats* stats, int32_t sample);
double korvaStatsMean(const KorvaChannelStats* stats);
double korvaStatsRms(const KorvaChannelStats* stats);
/* Whole periods between the first and the last rising zero crossing over the
 * time between them; 0 with fewer than two crossings. */
double korvaStatsFrequency(const KorvaChannelStats* stats, double sampleRate);

/* A channel's scaling as the library publishes it through the string
 * commands of "BoardId<b>/AI<c>": a count is count * scale + offset in the
 * range's unit ("scalevalue", "scaleoffset"), and the range runs from
 * rangeMin to rangeMax ("rangemin", "rangemax") in that unit ("rangeunit"). */
typedef struct KorvaChannelScale {
  double scale;
  double offset;
  double rangeMin;
  double rangeMax;
  char unit[16];
} KorvaChannelScale;

double korvaCountToUnit(const KorvaChannelScale* scale, double count);
/* The RMS of the samples in the channel's unit. With an offset this is not
 * the RMS of the counts scaled: the offset adds to every sample. */
double korvaStatsRmsInUnit(const KorvaChannelStats* stats, const KorvaChannelScale* scale);
/* A sine of `fraction` of the range's full scale about the middle of the
 * range (where count 0 lies): its peak, fraction * (rangeMax - rangeMin) / 2
 * off the middle, and its RMS in the channel's unit. */
void korvaSineInUnit(const KorvaChannelScale* scale, double fraction, double* peak, double* rms);

#ifdef __cplusplus
}
#endif

#endif
