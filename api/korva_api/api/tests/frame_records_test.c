/* The CAN and UART frame records as a C compiler lays them out: every field at the
 * offset hosts rely on, and the record sizes. Exits non-zero on the first
 * field that moved. */
#include <stddef.h>
#include <stdio.h>

#include "vmpxi_api.h"

static int failures;

/* Reports a mismatch and carries on, so one run names every field that moved. */
static void expectAt(const char* what, size_t got, size_t expected) {
  if (got != expected) {
    fprintf(stderr, "%s at %zu, expected %zu\n", what, got, expected);
    ++failures;
  }
}

/* Builds the label from the arguments themselves, for example BOARD_CAN_FRAME.Port, so the text
   cannot drift from the field checked. */
#define AT(type, field, offset) expectAt(#type "." #field, offsetof(type, field), offset)

int main(void) {
  /* The size is also the stride of a frame array: with 48 bytes, frame 2 starts at byte 96. */
  expectAt("sizeof BOARD_CAN_FRAME", sizeof(BOARD_CAN_FRAME), 48);
  AT(BOARD_CAN_FRAME, Port, 0);
  AT(BOARD_CAN_FRAME, Id, 4);
  AT(BOARD_CAN_FRAME, DataLength, 8);
  AT(BOARD_CAN_FRAME, Data, 12);
  AT(BOARD_CAN_FRAME, Extended, 20);
  AT(BOARD_CAN_FRAME, Remote, 24);
  AT(BOARD_CAN_FRAME, TimeStamp, 28);
  AT(BOARD_CAN_FRAME, Status, 32);
  AT(BOARD_CAN_FRAME, TimeStampEx, 40);

  expectAt("sizeof BOARD_CAN_FD_FRAME", sizeof(BOARD_CAN_FD_FRAME), 104);
  AT(BOARD_CAN_FD_FRAME, Port, 0);
  AT(BOARD_CAN_FD_FRAME, Id, 4);
  AT(BOARD_CAN_FD_FRAME, DataLength, 8);
  AT(BOARD_CAN_FD_FRAME, Extended, 12);
  AT(BOARD_CAN_FD_FRAME, Flags, 16);
  AT(BOARD_CAN_FD_FRAME, Reserved1, 20);
  AT(BOARD_CAN_FD_FRAME, Reserved2, 24);
  AT(BOARD_CAN_FD_FRAME, TimeStamp, 32);
  AT(BOARD_CAN_FD_FRAME, Data, 40);

  /* Same size as the record above but another layout: Data starts at 36 instead of 40, so the size
     alone could not tell them apart. */
  expectAt("sizeof BOARD_CAN_FD_FRAME_NG", sizeof(BOARD_CAN_FD_FRAME_NG), 104);
  AT(BOARD_CAN_FD_FRAME_NG, CoreKind, 0);
  /* Port at 1 leaves CoreKind a single byte. */
  AT(BOARD_CAN_FD_FRAME_NG, Port, 1);
  AT(BOARD_CAN_FD_FRAME_NG, Id, 4);
  AT(BOARD_CAN_FD_FRAME_NG, DataLength, 8);
  AT(BOARD_CAN_FD_FRAME_NG, Extended, 12);
  AT(BOARD_CAN_FD_FRAME_NG, Flags, 16);
  AT(BOARD_CAN_FD_FRAME_NG, Status, 20);
  AT(BOARD_CAN_FD_FRAME_NG, Seconds, 24);
  AT(BOARD_CAN_FD_FRAME_NG, Nanoseconds, 32);
  AT(BOARD_CAN_FD_FRAME_NG, Data, 36);

  expectAt("sizeof BOARD_UART_FRAME", sizeof(BOARD_UART_FRAME), 24);
  AT(BOARD_UART_FRAME, Data, 0);
  AT(BOARD_UART_FRAME, SyncTime, 8);
  AT(BOARD_UART_FRAME, TimeStamp, 16);
  /* Reduced to 0 or 1 because an exit status may keep only its low eight bits, where a count of
     256 would read as success. */
  return failures == 0 ? 0 : 1;
}
