/* The example of docs/using-the-library.md: one second of AI0 and AI1 of a
 * simulated 4130 LV board, printed in volts.
 *
 *   cc -I<include folder> guide_example.c -o guide_example -ldl -lm
 *   ./guide_example [path of libvmpxi_api.so]
 *
 * It writes a configuration document that simulates the board into a fresh
 * platform root, so the user's own settings and logs are never touched. */
#define _POSIX_C_SOURCE 200809L /* mkdtemp, setenv, nanosleep */

#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

/* At 10000 scans/s the 4 blocks of 1000 scans span 0.4 s of data, while acquire pauses only 10 ms,
   or about 100 scans, between drains. A longer pause or a faster rate has to stay within that
   margin. */
enum { kChannels = 2, kSampleRate = 10000, kScansWanted = 10000, kBlockScans = 1000, kBlocks = 4 };
/* Indexed by channel number like channels, so a change of kChannels needs a matching entry here. */
static const char* const kRanges[kChannels] = {"10 V", "5 V"};

static const char* const kConfiguration =
    "<vmpxi_api_config><Configuration>"
    "<Logger><LogLevel>LogOnWarning</LogLevel></Logger>"
    "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures>"
    "<SimulatedBoards><ID0>"
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"
    "</ID0></SimulatedBoards></Simulation>"
    "</Configuration></vmpxi_api_config>\n";

/* The entry points this host uses, resolved with dlsym. */
static struct {
  /* Sets the board count, which main takes as simulated when it is negative. */
  int32_t (*DriverInit)(int32_t*);
  int32_t (*DriverDeInit)(void);
  const char* (*ErrorText)(int32_t);
  int32_t (*GetStr)(const char*, const char*, char*, uint32_t);
  int32_t (*GetStrLen)(const char*, const char*, int32_t*);
  /* Takes writable pointers for all three texts, hence the local copies in setText. */
  int32_t (*SetStr)(char*, char*, char*);
  int32_t (*GetI32)(int32_t, int32_t, int32_t*);
  int32_t (*SetI32)(int32_t, int32_t, int32_t);
  int32_t (*GetI64)(int32_t, int32_t, int64_t*);
} api;

/* 0 success, > 0 an error, < 0 a warning: errors stop the host. */
static int failed(const char* what, int32_t rc) {
  /* For example, rc -3 prints a warning and still returns 0, so the caller goes on; rc 3 prints an
     error and returns 1. Any rc but 0 calls api.ErrorText, so the entry points must be resolved
     before the first call. */
  if (rc == 0) return 0;
  fprintf(stderr, "%s: %s: %s\n", rc > 0 ? "error" : "warning", what, api.ErrorText(rc));
  return rc > 0;
}

/* snprintf cuts each text at 63 characters, so a longer target, item or value needs larger arrays. */
static int setText(const char* target, const char* item, const char* value) {
  char t[64], i[64], v[64];
  snprintf(t, sizeof t, "%s", target);
  snprintf(i, sizeof i, "%s", item);
  snprintf(v, sizeof v, "%s", value);
  return failed(item, api.SetStr(t, i, v));
}

/* <root>/PublicDocuments/Velmaris/Korva/vmpxi_api_config.xml in a new
 * root, which $KORVA_PLAT_ROOT then names. */
static int prepareRoot(void) {
  static char root[256];
  const char* temp = getenv("TMPDIR");
  /* mkdtemp overwrites the six X in place, so from then on root holds the real folder name. */
  snprintf(root, sizeof root, "%s/korva-guide-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (!mkdtemp(root)) return -1;
  char path[512];
  const char* const parts[] = {"/PublicDocuments", "/Velmaris", "/Korva"};
  snprintf(path, sizeof path, "%s", root);
  /* mkdir makes one level at a time, so path grows by one part per turn and each parent exists
     before its child. */
  for (int i = 0; i < 3; ++i) {
    strncat(path, parts[i], sizeof path - strlen(path) - 1);
    if (mkdir(path, 0700) != 0) return -1;
  }
  strncat(path, "/vmpxi_api_config.xml", sizeof path - strlen(path) - 1);
  FILE* out = fopen(path, "w");
  /* Buffered text may reach the disk only at fclose, so its result counts as much as that of
     fputs. */
  if (!out || fputs(kConfiguration, out) < 0 || fclose(out) != 0) return -1;
  printf("platform root: %s\n", root);
  /* main calls prepareRoot before it loads the library, so the variable is already set whenever
     the library reads it. */
  return setenv("KORVA_PLAT_ROOT", root, 1);
}

/* Where a channel's sample lies in a scan, in bits, from the scan
 * descriptor: <Channel name="AI0" ...><Sample offset=".." size=".."/>. */
typedef struct Slot {
  unsigned offset, size;
} Slot;

/* A plain text search, not an XML parse. The key carries a leading space and the closing quote, so
   AI1 does not match AI10. */
static int findSlot(const char* descriptor, const char* channel, Slot* slot) {
  char key[32];
  snprintf(key, sizeof key, " name=\"%s\"", channel);
  const char* at = strstr(descriptor, key);
  const char* sample = at ? strstr(at, "<Sample ") : NULL;
  const char* offset = sample ? strstr(sample, " offset=\"") : NULL;
  const char* size = sample ? strstr(sample, " size=\"") : NULL;
  if (!offset || !size) return -1;
  /* 9 and 7 are the lengths of the searched texts, space and opening quote included; strtoul then
     stops at the closing quote. */
  slot->offset = (unsigned)strtoul(offset + 9, NULL, 10);
  slot->size = (unsigned)strtoul(size + 7, NULL, 10);
  /* sampleAt shifts by size - 1 and returns 32 bits, so it relies on a size from 1 to 32. */
  return slot->size >= 1 && slot->size <= 32 ? 0 : -1;
}

/* The signed sample of a slot: little endian, sign-extended. */
static int32_t sampleAt(const uint8_t* scan, Slot slot) {
  uint64_t bits = 0;
  /* Collects the bytes the slot touches, highest first. With offset 16 and size 16, i starts at 4
     and the body reads scan[3], then scan[2]. A 32-bit slot that starts at bit 7 of a byte spans 5
     bytes, which still fit in 64 bits. */
  for (unsigned i = (slot.offset + slot.size - 1) / 8 + 1; i-- > slot.offset / 8;) bits = bits << 8 | scan[i];
  /* Drops the bits below the slot, then those above it. The 64-bit one keeps the shift defined for
     size 32. */
  bits = (bits >> slot.offset % 8) & ((UINT64_C(1) << slot.size) - 1);
  const uint64_t sign = UINT64_C(1) << (slot.size - 1);
  /* For 16 bits, 0xFFFE ^ 0x8000 is 32766, and less 32768 gives -2; 0x0005 becomes 32773 and gives
     5. */
  return (int32_t)((int64_t)(bits ^ sign) - (int64_t)sign);
}

/* One channel as the library publishes it, and its samples in volts. */
typedef struct Channel {
  char name[8];
  double scale, offset; /* volts = count * scale + offset */
  Slot slot;
  /* Running figures that drain updates, so no samples are stored. sumSquares starts at zero
     because channels is static. */
  double min, max, sumSquares;
} Channel;

static Channel channels[kChannels];
/* Addresses carried as integers. ringEnd is the first address past the ring, as the wrap in drain
   shows. */
static int64_t ringStart, ringEnd;
static int32_t scanSize;
/* Ends the loop in acquire, caps each drain and divides the sum of squares in main. */
static long scansRead;

/* Open, rate, used channels and ranges, apply, rings; then what a scan
 * holds and how counts become volts. */
static int configure(void) {
  char text[256], target[32];
  if (failed("open", api.SetI32(0, CMD_OPEN_BOARD, 0))) return -1;
  snprintf(text, sizeof text, "%d", kSampleRate);
  if (setText("BoardId0/AcqProp", "SampleRate", text)) return -1;
  if (failed("AI count", api.GetStr("BoardId0/ai", "channels", text, sizeof text))) return -1;
  /* Each AI channel is set explicitly: with a count of 8, AI0 and AI1 are used and AI2 to AI7 are
     switched off. */
  for (int c = 0, count = atoi(text); c < count; ++c) {
    snprintf(target, sizeof target, "BoardId0/AI%d", c);
    if (setText(target, "Used", c < kChannels ? "True" : "False")) return -1;
    if (c < kChannels && setText(target, "range", kRanges[c])) return -1;
  }
  /* The || chain stops at the first error and keeps the order: block settings, update, rings, and
     only then the scan size and addresses that describe those rings. */
  if (failed("block size", api.SetI32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans)) ||
      failed("block count", api.SetI32(0, CMD_BUFFER_BLOCK_COUNT, kBlocks)) ||
      failed("update", api.SetI32(0, CMD_UPDATE_PARAM_ALL, 0)) ||
      failed("rings", api.SetI32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0)) ||
      failed("scan size", api.GetI32(0, CMD_BUFFER_ONE_SCAN_SIZE, &scanSize)) ||
      failed("ring start", api.GetI64(0, CMD_BUFFER_START_POINTER, &ringStart)) ||
      failed("ring end", api.GetI64(0, CMD_BUFFER_END_POINTER, &ringEnd)))
    return -1;

  int32_t length = 0;
  if (failed("descriptor length", api.GetStrLen("BoardId0/AIAll", "ScanDescriptor_v3", &length))) return -1;
  /* One byte more than the reported length, for the terminating null. */
  char* descriptor = malloc((size_t)length + 1);
  int result = descriptor ? 0 : -1;
  if (!result && failed("descriptor", api.GetStr("BoardId0/AIAll", "ScanDescriptor_v3", descriptor, length + 1)))
    result = -1;
  /* An earlier failure skips the loop through !result, so every path from here on reaches the free
     below. */
  for (int c = 0; c < kChannels && !result; ++c) {
    Channel* ch = &channels[c];
    snprintf(ch->name, sizeof ch->name, "AI%d", c);
    snprintf(target, sizeof target, "BoardId0/%s", ch->name);
    char scale[64], offset[64], unit[16];
    /* Any unit but V is refused, since main prints the figures as volts. */
    if (findSlot(descriptor, ch->name, &ch->slot) != 0 ||
        failed("scalevalue", api.GetStr(target, "scalevalue", scale, sizeof scale)) ||
        failed("scaleoffset", api.GetStr(target, "scaleoffset", offset, sizeof offset)) ||
        failed("rangeunit", api.GetStr(target, "rangeunit", unit, sizeof unit)) || strcmp(unit, "V") != 0) {
      result = -1;
      break;
    }
    ch->scale = atof(scale);
    ch->offset = atof(offset);
    /* The infinities make the first sample replace both limits. */
    ch->min = INFINITY;
    ch->max = -INFINITY;
  }
  /* free accepts the null left by a failed malloc. */
  free(descriptor);
  return result;
}

/* Copies the waiting scans out of the ring (wrapping at its end) and hands
 * them back. */
static int drain(void) {
  int32_t waiting = 0;
  int64_t position = 0;
  if (failed("scans waiting", api.GetI32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting))) return -1;
  /* Stops at exactly kScansWanted: with 9950 scans read and 120 waiting, only 50 are taken. */
  if (waiting > kScansWanted - scansRead) waiting = (int32_t)(kScansWanted - scansRead);
  if (waiting <= 0) return 0;
  if (failed("read position", api.GetI64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position))) return -1;
  for (int32_t i = 0; i < waiting; ++i) {
    /* The cast makes the product 64 bits wide before it is added to the address. */
    int64_t at = position + (int64_t)i * scanSize;
    /* With a ring from 1000 to 1400, position 1392 and 4-byte scans, i = 3 gives 1404, which wraps
       to 1004. One subtraction is enough while the waiting scans do not exceed the ring. */
    if (at >= ringEnd) at -= ringEnd - ringStart;
    const uint8_t* scan = (const uint8_t*)(uintptr_t)at;
    for (int c = 0; c < kChannels; ++c) {
      Channel* ch = &channels[c];
      const double volts = sampleAt(scan, ch->slot) * ch->scale + ch->offset;
      ch->min = fmin(ch->min, volts);
      ch->max = fmax(ch->max, volts);
      ch->sumSquares += volts * volts;
    }
  }
  scansRead += waiting;
  /* The scans are handed back only after they are read, because the library may refill freed
     space. The count is the capped one, so it matches what was read. */
  return failed("free", api.SetI32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting)) ? -1 : 0;
}

static int acquire(void) {
  if (failed("start", api.SetI32(0, CMD_START_ACQUISITION, 0))) return -1;
  /* The wanted scans take about one second, so the limit only ends a run whose data stops coming. */
  const time_t deadline = time(NULL) + 20;
  int result = 0;
  while (result == 0 && scansRead < kScansWanted) {
    if (time(NULL) > deadline) {
      fprintf(stderr, "error: too few scans in 20 s\n");
      result = -1;
      break;
    }
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
    result = drain();
  }
  /* Runs after a timeout or a failed drain too, so a started acquisition is stopped before main
     closes the board. */
  if (failed("stop", api.SetI32(0, CMD_STOP_ACQUISITION, 0))) result = -1;
  return result;
}

/* Reports a missing name and returns null rather than exiting, so main lists every missing entry
   point before it gives up. */
static void* resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) fprintf(stderr, "error: %s not found in the library\n", name);
  return symbol;
}

int main(int argc, char** argv) {
  /* dlopen looks up a name without a slash in the loader's search path; an argument with a slash
     is taken as a path. */
  const char* path = argc > 1 ? argv[1] : "libvmpxi_api.so";
  if (prepareRoot() != 0) {
    perror("platform root");
    return 1;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "error: %s\n", dlerror());
    return 1;
  }
  *(void**)&api.DriverInit = resolve(library, "VeMaDriverInit");
  *(void**)&api.DriverDeInit = resolve(library, "VeMaDriverDeInit");
  *(void**)&api.ErrorText = resolve(library, "VeMaErrorConstantToString");
  *(void**)&api.GetStr = resolve(library, "VeMaGetParamStruct_str");
  *(void**)&api.GetStrLen = resolve(library, "VeMaGetParamStruct_strLEN");
  *(void**)&api.SetStr = resolve(library, "VeMaSetParamStruct_str");
  *(void**)&api.GetI32 = resolve(library, "VeMaGetParam_i32");
  *(void**)&api.SetI32 = resolve(library, "VeMaSetParam_i32");
  *(void**)&api.GetI64 = resolve(library, "VeMaGetParam_i64");
  if (!api.DriverInit || !api.DriverDeInit || !api.ErrorText || !api.GetStr || !api.GetStrLen || !api.SetStr ||
      !api.GetI32 || !api.SetI32 || !api.GetI64)
    return 1;

  int32_t boards = 0;
  if (failed("VeMaDriverInit", api.DriverInit(&boards))) return 1;
  printf("boards: %d%s\n", boards, boards < 0 ? " (simulated)" : "");
  /* No boards counts as a failure, and acquire runs only on a configured board. */
  int result = boards == 0 ? -1 : configure();
  if (result == 0) result = acquire();
  if (result == 0) {
    printf("%ld scans at %d scans/s\n", scansRead, kSampleRate);
    for (int c = 0; c < kChannels; ++c) {
      const Channel* ch = &channels[c];
      /* RMS is the root of the mean square. scansRead cannot be zero here, since acquire succeeds
         only once kScansWanted is reached. */
      printf("%s range %s: min %.4f V, max %.4f V, RMS %.4f V\n", ch->name, kRanges[c], ch->min, ch->max,
             sqrt(ch->sumSquares / (double)scansRead));
    }
  }
  /* Close and deinit follow a failed configure or acquire as well, and an error in either one
     turns the exit status to 1. */
  if (boards != 0 && failed("close", api.SetI32(0, CMD_CLOSE_BOARD, 0))) result = -1;
  if (failed("VeMaDriverDeInit", api.DriverDeInit())) result = -1;
  return result == 0 ? 0 : 1;
}
