/* Demo host: loads the device library by name at run time, as hosts do,
 * resolves its entry points and runs one acquisition on a simulated system,
 * or on the boards of the board driver.
 *
 *   korva-demo [--keep] [--hardware] [LIBRARY]
 *
 * Unless $KORVA_PLAT_ROOT names a platform root already, the demo makes a
 * fresh one and puts a configuration document there that simulates two
 * 4130 LV boards in one enclosure, so it never touches the user's own
 * settings or logs; it removes that root at the end unless --keep is given.
 * With --hardware it makes no root of its own (the library still keeps its
 * logs and data folders in the root it uses, and the board functions their
 * EEPROM files): it acquires on the two boards
 * the library finds through the board driver, the PCI functions of the
 * platform root's machine description.
 * The library describes the boards from the listings installed beside it.
 *
 * On both boards it sets 10000 scans/s and uses AI0 and AI1, applies the
 * settings, builds the rings, starts, and reads a second of scans out of
 * each ring: scans waiting, read position, copy (wrapping at the end
 * pointer), free. The samples are taken where the board's scan descriptor
 * document puts them. It prints per channel the count, minimum, maximum,
 * mean, RMS and a frequency estimate beside what the simulator generates
 * there, in counts and in the channel's unit (scaled as the library
 * publishes it for the channel), and per board the scans it read beside the
 * board's sample count taken before the stop; it exits non-zero when a
 * frequency misses by more than 1 %, an RMS by more than 2 %, or a sample
 * count disagrees with the scans read. */
#define _XOPEN_SOURCE 700 /* nftw */
#include <dlfcn.h>
#include <errno.h>
#include <ftw.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "channel_stats.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

typedef int32_t (*DriverInitFn)(int32_t*);
typedef int32_t (*DriverDeInitFn)(void);
typedef const char* (*ErrorTextFn)(int32_t);
typedef int32_t (*GetStrFn)(const char*, const char*, char*, uint32_t);
typedef int32_t (*SetStrFn)(const char*, const char*, const char*);
typedef int32_t (*GetI32Fn)(int32_t, int32_t, int32_t*);
typedef int32_t (*SetI32Fn)(int32_t, int32_t, int32_t);
typedef int32_t (*GetI64Fn)(int32_t, int32_t, int64_t*);

/* A second of scans from rings of four blocks of 1000 scans (0.4 s): the
 * reads go round each ring twice. */
enum { kBoards = 2, kChannels = 2, kSampleRate = 10000, kScansWanted = 10000, kBlockScans = 1000, kRingBlocks = 4 };

static const char* const kConfiguration =
    "<vmpxi_api_config><Configuration><Logger><LogLevel>LogCommand</LogLevel></"
    "Logger><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
    "<ID0><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0>"
    "<ID1><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber></ID1>"
    "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";

static void* resolve(void* library, const char* name, int* missing) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    fprintf(stderr, "korva-demo: %s not found in the device library\n", name);
    *missing = 1;
  }
  return symbol;
}

/* Makes every folder of `path` that is missing. */
static int makeFolders(char* path) {
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(path, 0700);
    *p = '/';
  }
  return mkdir(path, 0700) == 0 ? 0 : -1;
}

/* A fresh platform root with the demo's configuration document. `root` is
 * left empty unless the folder was made, so a caller removes only a folder
 * the demo made itself. */
static int prepareDemoRoot(char* root, size_t size) {
  const char* temp = getenv("TMPDIR");
  const int length = snprintf(root, size, "%s/korva-demo-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (length < 0 || (size_t)length >= size) errno = ENAMETOOLONG;
  if (length < 0 || (size_t)length >= size || !mkdtemp(root)) {
    root[0] = '\0';
    return -1;
  }
  char folder[512];
  snprintf(folder, sizeof folder, "%s/PublicDocuments/Velmaris/Korva", root);
  if (makeFolders(folder) != 0) return -1;
  char file[600];
  snprintf(file, sizeof file, "%s/vmpxi_api_config.xml", folder);
  FILE* out = fopen(file, "w");
  if (!out) return -1;
  const int written = fputs(kConfiguration, out) >= 0;
  if (fclose(out) != 0 || !written) return -1;
  return setenv("KORVA_PLAT_ROOT", root, 1);
}

/* The library's entry points the demo uses. */
typedef struct Api {
  DriverInitFn init;
  DriverDeInitFn deinit;
  ErrorTextFn text;
  GetStrFn getStr;
  SetStrFn setStr;
  GetI32Fn getI32;
  SetI32Fn setI32;
  GetI64Fn getI64;
} Api;

/* One board's ring and the statistics of its channels. */
typedef struct Ring {
  int32_t board;
  uint32_t scanSize;
  int64_t start;
  int64_t end;
  KorvaSampleSlot slots[kChannels];
  KorvaChannelScale scales[kChannels];
  KorvaChannelStats stats[kChannels];
  uint64_t scans;
  /* Before the stop: the scans waiting in the ring, then the board's
   * sample count (0x060E), and the seconds between the two queries. */
  int32_t waiting;
  int64_t sampleCount;
  double countGap;
} Ring;

/* Reports a failed step: errors (positive codes) fail, warnings go on. */
static int step(const Api* api, int32_t board, const char* what, int32_t rc) {
  if (rc == 0) return 0;
  fprintf(stderr, "korva-demo: board %d: %s: %s\n", board, what, api->text(rc));
  return rc > 0 ? -1 : 0;
}

static int setText(const Api* api, int32_t board, const char* target, const char* item, const char* value) {
  char fullTarget[64], itemText[64], valueText[64];
  snprintf(fullTarget, sizeof fullTarget, "BoardId%d/%s", board, target);
  snprintf(itemText, sizeof itemText, "%s", item);
  snprintf(valueText, sizeof valueText, "%s", value);
  return step(api, board, item, api->setStr(fullTarget, itemText, valueText));
}

/* A number the library publishes as text for `target`. */
static int readNumber(const Api* api, int32_t board, const char* target, const char* item, double* number) {
  char text[64] = "";
  if (step(api, board, item, api->getStr(target, item, text, sizeof text))) return -1;
  char* end = NULL;
  *number = strtod(text, &end);
  if (end == text || *end != '\0') {
    fprintf(stderr, "korva-demo: board %d: %s of %s is \"%s\", not a number\n", board, item, target, text);
    return -1;
  }
  return 0;
}

/* How the counts of AI channel `channel` become values in its unit, as the
 * library publishes it for the channel. */
static int readScale(const Api* api, int32_t board, int channel, KorvaChannelScale* scale) {
  char target[64];
  snprintf(target, sizeof target, "BoardId%d/AI%d", board, channel);
  if (readNumber(api, board, target, "scalevalue", &scale->scale) ||
      readNumber(api, board, target, "scaleoffset", &scale->offset) ||
      readNumber(api, board, target, "rangemin[asUnit(NoUnit)]", &scale->rangeMin) ||
      readNumber(api, board, target, "rangemax[asUnit(NoUnit)]", &scale->rangeMax) ||
      step(api, board, "rangeunit", api->getStr(target, "rangeunit", scale->unit, sizeof scale->unit)))
    return -1;
  if (!(scale->scale > 0.0) || !(scale->rangeMax > scale->rangeMin)) {
    fprintf(stderr, "korva-demo: board %d: AI%d has no usable scaling\n", board, channel);
    return -1;
  }
  return 0;
}

/* Open, rate, used channels, apply, rings; then the ring's geometry, where
 * AI0 and AI1 lie in a scan and how their counts scale. */
static int configure(const Api* api, Ring* ring) {
  const int32_t b = ring->board;
  char target[64], value[16384];
  if (step(api, b, "open", api->setI32(b, CMD_OPEN_BOARD, 0))) return -1;
  snprintf(value, sizeof value, "%d", kSampleRate);
  if (setText(api, b, "AcqProp", "SampleRate", value)) return -1;
  snprintf(target, sizeof target, "BoardId%d/ai", b);
  if (step(api, b, "AI channel count", api->getStr(target, "channels", value, sizeof value))) return -1;
  const int channels = atoi(value);
  for (int c = 0; c < channels; ++c) {
    char channel[16];
    snprintf(channel, sizeof channel, "AI%d", c);
    if (setText(api, b, channel, "Used", c < kChannels ? "True" : "False")) return -1;
  }
  if (step(api, b, "block size", api->setI32(b, CMD_BUFFER_BLOCK_SIZE, kBlockScans)) ||
      step(api, b, "block count", api->setI32(b, CMD_BUFFER_BLOCK_COUNT, kRingBlocks)) ||
      step(api, b, "update all", api->setI32(b, CMD_UPDATE_PARAM_ALL, 0)) ||
      step(api, b, "rings", api->setI32(b, CMD_UPDATE_PARAM_ACQ_BUFFER, 0)))
    return -1;

  int32_t scanSize = 0;
  if (step(api, b, "scan size", api->getI32(b, CMD_BUFFER_ONE_SCAN_SIZE, &scanSize)) ||
      step(api, b, "start pointer", api->getI64(b, CMD_BUFFER_START_POINTER, &ring->start)) ||
      step(api, b, "end pointer", api->getI64(b, CMD_BUFFER_END_POINTER, &ring->end)))
    return -1;
  if (scanSize <= 0 || ring->end <= ring->start) {
    fprintf(stderr, "korva-demo: board %d: no ring to read\n", b);
    return -1;
  }
  ring->scanSize = (uint32_t)scanSize;
  snprintf(target, sizeof target, "BoardId%d/AIAll", b);
  if (step(api, b, "scan descriptor", api->getStr(target, "ScanDescriptor_v3", value, sizeof value))) return -1;
  for (int c = 0; c < kChannels; ++c) {
    char channel[16];
    snprintf(channel, sizeof channel, "AI%d", c);
    if (korvaFindSampleSlot(value, channel, &ring->slots[c]) != 0) {
      fprintf(stderr, "korva-demo: board %d: %s is not in the scan\n", b, channel);
      return -1;
    }
    if (readScale(api, b, c, &ring->scales[c])) return -1;
    korvaStatsInit(&ring->stats[c]);
  }
  return 0;
}

/* Copies the waiting scans out of the ring into the statistics and hands
 * them back. */
static int drain(const Api* api, Ring* ring) {
  const int32_t b = ring->board;
  int32_t waiting = 0;
  int64_t position = 0;
  if (step(api, b, "scans waiting", api->getI32(b, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting))) return -1;
  if (waiting <= 0) return 0;
  if (step(api, b, "read position", api->getI64(b, CMD_BUFFER_ACT_SAMPLE_POS, &position))) return -1;
  if (position < ring->start || position >= ring->end) {
    fprintf(stderr, "korva-demo: board %d: read position outside the ring\n", b);
    return -1;
  }
  for (int32_t i = 0; i < waiting; ++i) {
    int64_t at = position + (int64_t)i * ring->scanSize;
    if (at >= ring->end) at -= ring->end - ring->start;
    const uint8_t* scan = (const uint8_t*)(uintptr_t)at;
    for (int c = 0; c < kChannels; ++c)
      korvaStatsAdd(&ring->stats[c], korvaSampleAt(scan, ring->scanSize, ring->slots[c]));
  }
  ring->scans += (uint64_t)waiting;
  return step(api, b, "free", api->setI32(b, CMD_BUFFER_FREE_NO_SAMPLE, waiting));
}

static double secondsNow(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* The scans waiting and then the board's sample count, while it runs. */
static int countScans(const Api* api, Ring* ring) {
  const int32_t b = ring->board;
  const double before = secondsNow();
  if (step(api, b, "scans waiting", api->getI32(b, CMD_BUFFER_AVAIL_NO_SAMPLE, &ring->waiting)) ||
      step(api, b, "sample count", api->getI64(b, CMD_BUFFER_0_SAMPLE_COUNT, &ring->sampleCount)))
    return -1;
  ring->countGap = secondsNow() - before;
  return 0;
}

/* Starts every board, reads until each ring gave a second of scans, counts,
 * stops. */
static int acquire(const Api* api, Ring* rings) {
  for (int i = 0; i < kBoards; ++i)
    if (step(api, rings[i].board, "start", api->setI32(rings[i].board, CMD_START_ACQUISITION, 0))) return -1;
  int result = 0;
  const double deadline = secondsNow() + 20.0;
  for (;;) {
    int done = 1;
    for (int i = 0; i < kBoards && result == 0; ++i) {
      result = drain(api, &rings[i]);
      if (rings[i].scans < kScansWanted) done = 0;
    }
    if (done || result != 0) break;
    if (secondsNow() > deadline) {
      fprintf(stderr, "korva-demo: too few scans in 20 s\n");
      result = -1;
      break;
    }
    const struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  for (int i = 0; i < kBoards && result == 0; ++i) result = countScans(api, &rings[i]);
  for (int i = 0; i < kBoards; ++i)
    if (step(api, rings[i].board, "stop", api->setI32(rings[i].board, CMD_STOP_ACQUISITION, 0))) result = -1;
  return result;
}

/* What the simulator generates on AI channel `channel` (its modulated
 * analog generator): a sine of R / (100 (i + 1)) Hz for even i and
 * R / (20 (i + 1)) Hz for odd i (integer division), with a peak of 0.8 of
 * the sample's full scale, which in the channel's unit is 0.8 of half the
 * range the library publishes, about the range's middle; its RMS is the
 * peak / sqrt(2). */
static const double kSinePeak = 0.8;

static double expectedFrequency(int channel) {
  const unsigned divisor = (channel % 2 ? 20u : 100u) * (unsigned)(channel + 1);
  return (double)((unsigned)kSampleRate / divisor);
}

static double expectedRms(uint32_t bits) {
  const double fullScale = (double)((UINT64_C(1) << (bits - 1)) - 1);
  return kSinePeak * fullScale / sqrt(2.0);
}

static int withinRms(double rms, double wanted) { return fabs(rms - wanted) <= 0.02 * wanted; }

/* Whether one channel is within the tolerances, in counts and in its unit. */
static int channelOk(const Ring* ring, int channel) {
  const KorvaChannelStats* stats = &ring->stats[channel];
  const double frequency = korvaStatsFrequency(stats, kSampleRate);
  const double wantedFrequency = expectedFrequency(channel);
  double peak = 0.0, wantedRms = 0.0;
  korvaSineInUnit(&ring->scales[channel], kSinePeak, &peak, &wantedRms);
  return fabs(frequency - wantedFrequency) <= 0.01 * wantedFrequency &&
         withinRms(korvaStatsRms(stats), expectedRms(ring->slots[channel].size)) &&
         withinRms(korvaStatsRmsInUnit(stats, &ring->scales[channel]), wantedRms);
}

/* Prints one channel's line in counts; 0 when it is within the tolerances. */
static int report(const Ring* ring, int channel) {
  const KorvaChannelStats* stats = &ring->stats[channel];
  const int ok = channelOk(ring, channel);
  printf("board %d AI%d %8llu %9d %9d %10.1f %10.1f %10.1f %8.2f %8.2f  %s\n", ring->board, channel,
         (unsigned long long)stats->count, stats->min, stats->max, korvaStatsMean(stats), korvaStatsRms(stats),
         expectedRms(ring->slots[channel].size), korvaStatsFrequency(stats, kSampleRate), expectedFrequency(channel),
         ok ? "ok" : "OUT OF TOLERANCE");
  return ok ? 0 : -1;
}

/* Prints one channel's line in its unit. */
static void reportInUnit(const Ring* ring, int channel) {
  const KorvaChannelStats* stats = &ring->stats[channel];
  const KorvaChannelScale* scale = &ring->scales[channel];
  double peak = 0.0, rms = 0.0;
  korvaSineInUnit(scale, kSinePeak, &peak, &rms);
  char range[48];
  snprintf(range, sizeof range, "%g..%g", scale->rangeMin, scale->rangeMax);
  printf("board %d AI%d %4s %12s %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f  %s\n", ring->board, channel, scale->unit, range,
         korvaCountToUnit(scale, stats->min), korvaCountToUnit(scale, stats->max),
         korvaCountToUnit(scale, korvaStatsMean(stats)), korvaStatsRmsInUnit(stats, scale), peak, rms,
         channelOk(ring, channel) ? "ok" : "OUT OF TOLERANCE");
}

/* Prints one board's scans beside its sample count; 0 when they agree: the
 * board counted every scan read or waiting, and beyond them no more than
 * the block it had not handed over yet and the scans of the time between
 * the two queries. */
static int reportCount(const Ring* ring) {
  const int64_t delivered = (int64_t)ring->scans + ring->waiting;
  const int64_t ahead = ring->sampleCount - delivered;
  const int64_t allowed = kBlockScans + (int64_t)ceil(ring->countGap * kSampleRate);
  const int ok = ahead >= 0 && ahead <= allowed;
  printf("board %d      %8llu scans read, %5d waiting, sample count %8lld  %s\n", ring->board,
         (unsigned long long)ring->scans, ring->waiting, (long long)ring->sampleCount, ok ? "ok" : "OUT OF TOLERANCE");
  return ok ? 0 : -1;
}

/* The library of the install tree the program runs from (its folder, then
 * the path from the program folder to the library folder), when there is
 * one; else the library of the build tree. */
static const char* defaultLibrary(char* buffer, size_t size) {
  char program[400];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return KORVA_DEMO_LIBRARY;
  program[length] = '\0';
  char* slash = strrchr(program, '/');
  if (!slash) return KORVA_DEMO_LIBRARY;
  *slash = '\0';
  snprintf(buffer, size, "%s/%s", program, KORVA_DEMO_INSTALLED_LIBRARY);
  return access(buffer, R_OK) == 0 ? buffer : KORVA_DEMO_LIBRARY;
}

static void usage(FILE* out) {
  fputs(
      "Usage: korva-demo [--keep] [--hardware] [LIBRARY]\n"
      "\n"
      "Loads the Korva device library with dlopen, as a host does, and runs one\n"
      "acquisition on two simulated 4130 LV boards (with --hardware: on the two\n"
      "boards of the board driver): 10000 scans/s on AI0 and AI1\n"
      "of each board for a second. Prints each channel's minimum, maximum, mean,\n"
      "RMS and frequency, in counts and in the channel's unit, beside what the\n"
      "simulator generates, and each board's sample count beside the scans read.\n"
      "\n"
      "LIBRARY is the library to load (default: the libvmpxi_api.so of the\n"
      "install tree the program runs from, else the one of the build tree it\n"
      "was built in).\n"
      "Unless $KORVA_PLAT_ROOT names a platform root, the demo makes a fresh one\n"
      "in $TMPDIR (default /tmp) with its configuration document and removes it\n"
      "at the end.\n"
      "\n"
      "Options:\n"
      "  --keep      keep the platform root the demo made (configuration and logs)\n"
      "              and print where it is\n"
      "  --hardware  acquire on the two boards of the board driver instead: the\n"
      "              PCI functions of the platform root's machine description\n"
      "              (the root of $KORVA_PLAT_ROOT or the default one, used as it\n"
      "              is: the demo makes no root of its own, and the library\n"
      "              makes its log and data folders in this one, as in any,\n"
      "              and the board functions their EEPROM files below hw/)\n"
      "  -h, --help  print this help and exit\n"
      "\n"
      "Exit status:\n"
      "  0  every channel within tolerance (frequency 1 %, RMS 2 %) and every\n"
      "     sample count agrees with the scans read\n"
      "  1  a channel out of tolerance, a sample count that disagrees, or a failure\n"
      "     (the library does not load, a call of it fails)\n"
      "  2  a wrong command line\n",
      out);
}

static int removeEntry(const char* path, const struct stat* status, int kind, struct FTW* walk) {
  (void)status;
  (void)walk;
  return (kind == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : errno;
}

/* Removes the platform root the demo made, with everything in it. The walk
 * neither follows symbolic links nor leaves the root's file system, so only
 * what lies inside the root goes. */
static int removeRoot(const char* root) {
  const int rc = nftw(root, removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  if (rc == 0) return 0;
  fprintf(stderr, "korva-demo: cannot remove the platform root %s: %s\n", root, strerror(rc > 0 ? rc : errno));
  return -1;
}

/* Resolves the exports, starts the driver, acquires, reports and stops; 0
 * when every channel and count is within tolerance. `hardware`: the boards
 * are the board driver's (counted positive), else simulated (negative). */
static int runDemo(void* library, int hardware) {
  Api api;
  int missing = 0;
  api.init = (DriverInitFn)resolve(library, "VeMaDriverInit", &missing);
  api.deinit = (DriverDeInitFn)resolve(library, "VeMaDriverDeInit", &missing);
  api.text = (ErrorTextFn)resolve(library, "VeMaErrorConstantToString", &missing);
  api.getStr = (GetStrFn)resolve(library, "VeMaGetParamStruct_str", &missing);
  api.setStr = (SetStrFn)resolve(library, "VeMaSetParamStruct_str", &missing);
  api.getI32 = (GetI32Fn)resolve(library, "VeMaGetParam_i32", &missing);
  api.setI32 = (SetI32Fn)resolve(library, "VeMaSetParam_i32", &missing);
  api.getI64 = (GetI64Fn)resolve(library, "VeMaGetParam_i64", &missing);
  if (missing) return -1;

  int32_t boards = 0;
  int32_t result = api.init(&boards);
  printf("VeMaDriverInit: %s, boards: %d%s\n", api.text(result), boards, boards < 0 ? " (simulated)" : "");
  int failed = result > 0 || boards != (hardware ? kBoards : -kBoards);
  if (failed)
    fprintf(stderr, "korva-demo: %d %s expected\n", kBoards,
            hardware ? "boards on the board driver (not simulated)" : "simulated boards");

  Ring rings[kBoards];
  memset(rings, 0, sizeof rings);
  for (int i = 0; i < kBoards && !failed; ++i) {
    rings[i].board = i;
    failed = configure(&api, &rings[i]) != 0;
  }
  if (!failed) failed = acquire(&api, rings) != 0;
  if (!failed) {
    printf("%d scans/s, AI0 and AI1 of each board; expected: what the simulator generates there\n", kSampleRate);
    printf("channel     %8s %9s %9s %10s %10s %10s %8s %8s\n", "count", "min", "max", "mean", "RMS", "expected",
           "freq/Hz", "expected");
    int outside = 0;
    for (int i = 0; i < kBoards; ++i)
      for (int c = 0; c < kChannels; ++c) outside |= report(&rings[i], c) != 0;
    printf("in the channel's unit: count x scalevalue + scaleoffset, as the library publishes them\n");
    printf("channel     %4s %12s %9s %9s %9s %9s %9s %9s\n", "unit", "range", "min", "max", "mean", "RMS", "peak exp",
           "RMS exp");
    for (int i = 0; i < kBoards; ++i)
      for (int c = 0; c < kChannels; ++c) reportInUnit(&rings[i], c);
    printf("%s\n", outside ? "some channels out of tolerance (frequency 1 %, RMS 2 %)"
                           : "all channels within tolerance (frequency 1 %, RMS 2 %)");
    int disagree = 0;
    for (int i = 0; i < kBoards; ++i) disagree |= reportCount(&rings[i]) != 0;
    printf("%s\n", disagree ? "some sample counts disagree with the scans read"
                            : "the sample counts agree with the scans read (within one block)");
    failed = outside || disagree;
  }
  for (int i = 0; i < kBoards; ++i)
    if (rings[i].scanSize && step(&api, i, "close", api.setI32(i, CMD_CLOSE_BOARD, 0))) failed = 1;
  printf("VeMaDriverDeInit: %s\n", api.text(api.deinit()));
  return failed ? -1 : 0;
}

int main(int argc, char** argv) {
  const char* path = NULL;
  int keep = 0;
  int hardware = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--keep") == 0) {
      keep = 1;
    } else if (strcmp(argv[i], "--hardware") == 0) {
      hardware = 1;
    } else if (argv[i][0] == '-' || path) {
      fprintf(stderr, "korva-demo: %s: %s\n", argv[i], argv[i][0] == '-' ? "unknown option" : "one library only");
      usage(stderr);
      return 2;
    } else {
      path = argv[i];
    }
  }
  char installed[512];
  if (!path) path = defaultLibrary(installed, sizeof installed);

  /* The root is made before the library loads: the library finds its
   * platform root from the environment. */
  char root[256] = "";
  if (!hardware && !getenv("KORVA_PLAT_ROOT")) {
    if (prepareDemoRoot(root, sizeof root) != 0) {
      fprintf(stderr, "korva-demo: cannot prepare a platform root in %s: %s\n",
              getenv("TMPDIR") && getenv("TMPDIR")[0] ? getenv("TMPDIR") : "/tmp", strerror(errno));
      if (root[0]) removeRoot(root);
      return 1;
    }
    printf("platform root: %s (two simulated 4130 LV boards)\n", root);
  }
  int failed = 0;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "korva-demo: cannot load the device library: %s\n", dlerror());
    failed = 1;
  } else {
    failed = runDemo(library, hardware) != 0;
  }
  if (root[0] && keep) {
    printf("platform root kept: %s (logs in %s/PublicDocuments/Velmaris/Korva/LogFiles)\n", root, root);
  } else if (root[0]) {
    if (removeRoot(root) == 0)
      printf("platform root removed\n");
    else
      failed = 1;
  }
  return failed ? 1 : 0;
}
