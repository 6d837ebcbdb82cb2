/* The stand-in libraries' call record: one line per call, appended to the
 * file that the environment variable names (nothing when it is unset). */
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static void fakeRecordTo(const char* variable, const char* format, va_list arguments) {
  const char* path = getenv(variable);
  if (!path || !*path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  vfprintf(file, format, arguments);
  fputc('\n', file);
  fclose(file);
}
