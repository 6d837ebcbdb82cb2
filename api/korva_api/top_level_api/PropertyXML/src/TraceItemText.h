// A message followed by one argument item in the trace form
// (" const char* sName = 'AcqProp' (0x...),"), for the log lines of the
// property document readers.
#pragma once

#include <string>

#include "TraceLineBuffer.h"

template <class Item, class Value>
std::string traceItemText(const char* message, const Value& value) {
  TraceLineBuffer line(message);
  Item::render(line, Item::hold(value));
  return line.getText();
}
