/* A stand-in relay library with the ten entry points the server binds (or
 * nine, when FAKE_WITHOUT_VIEW_BIT is defined). $KORVA_FAKE_PIL_SCENARIO
 * picks what it answers: "cards" two cards at bus 7 slots 2 and 9,
 * "count_fails" a card count failing with code 5, "none" no free card.
 * Bit 3 of card 1 fails with code 6; every other relay call succeeds; a
 * bit reads back as it was last set, one never set reads as closed when its
 * number is odd, and interlocks read as closed when the card is odd. Each
 * call is appended as one line to the file $KORVA_FAKE_PIL_LOG names. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fake_record.h"

#define FAKE_EXPORT __attribute__((visibility("default")))

static void record(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fakeRecordTo("KORVA_FAKE_PIL_LOG", format, arguments);
  va_end(arguments);
}

static int scenario(const char* name) {
  const char* chosen = getenv("KORVA_FAKE_PIL_SCENARIO");
  return chosen && strcmp(chosen, name) == 0;
}

FAKE_EXPORT uint32_t PIL_CountFreeCards(uint32_t* count) {
  record("PIL_CountFreeCards");
  if (scenario("count_fails")) return 5;
  *count = scenario("cards") ? 2 : 0;
  return 0;
}

FAKE_EXPORT uint32_t PIL_OpenCards(void) {
  record("PIL_OpenCards");
  return scenario("cards") ? 2 : 0;
}

FAKE_EXPORT uint32_t PIL_CloseCards(void) {
  record("PIL_CloseCards");
  return 0;
}

FAKE_EXPORT uint32_t PIL_CardId(uint32_t card, char* text) {
  record("PIL_CardId %u", card);
  /* The whole buffer the server passes, to show it is large enough. */
  snprintf(text, 73, "40-160-001,%u,%-58s", 1000 + card, "fake");
  return 0;
}

FAKE_EXPORT uint32_t PIL_CardLoc(uint32_t card, uint32_t* bus, uint32_t* slot) {
  record("PIL_CardLoc %u", card);
  *bus = 7;
  *slot = card == 1 ? 2 : 9;
  return 0;
}

FAKE_EXPORT uint32_t PIL_Version(void) { return 412; }

/* A bit that was operated reads back as it was set (cards below 16, bits
 * below 64); one never operated reads by its number. */
static uint8_t g_operated[16][64];
static uint8_t g_closed[16][64];

FAKE_EXPORT uint32_t PIL_OpBit(uint32_t card, uint32_t subUnit, uint32_t bit, uint8_t action) {
  record("PIL_OpBit %u %u %u %u", card, subUnit, bit, action);
  if (card == 1 && bit == 3) return 6;
  if (card < 16 && bit < 64) {
    g_operated[card][bit] = 1;
    g_closed[card][bit] = action != 0;
  }
  return 0;
}

#ifndef FAKE_WITHOUT_VIEW_BIT
FAKE_EXPORT uint32_t PIL_ViewBit(uint32_t card, uint32_t subUnit, uint32_t bit, uint32_t* state) {
  record("PIL_ViewBit %u %u %u", card, subUnit, bit);
  if (card == 1 && bit == 3) return 6;
  *state = card < 16 && bit < 64 && g_operated[card][bit] ? g_closed[card][bit] : bit % 2;
  return 0;
}
#endif

FAKE_EXPORT uint32_t PIL_GetAttribute(uint32_t card, uint32_t subUnit, uint32_t output, uint32_t code,
                                      uint32_t* value) {
  record("PIL_GetAttribute %u %u %u %u", card, subUnit, output, code);
  *value = card % 2;
  return 0;
}

FAKE_EXPORT uint32_t PIL_ErrorMessage(uint32_t code, char* text) {
  /* The whole 256-byte buffer is the server's. */
  snprintf(text, 256, "fake relay error %u", code);
  return 0;
}
