// Repeated lines of the device library's logs, counted with the board
// driver's table (line_repeats.h) by their whole text (the command result
// line's without its duration), since their numbers tell them apart: the
// first line of a kind
// is written, then a count "<the latest line> (repeated N times)" at most
// once a second while the kind goes on, and the rest when the logs shut
// down. The command log counts the result lines of failed and warned calls
// this way; the developer log the lines trace scopes write for a message of
// their function.
#pragma once
#include <string_view>

#include "ApiLog.h"

namespace korva_log_detail {
// Whether a trace scope's developer-log line is counted instead of written
// (the count lines that are due are written). Never throws.
bool countedTraceLine(SpdLevel level, std::string_view text) noexcept;
}  // namespace korva_log_detail

namespace korva_log_testing {
// Forgets the repeated lines of both logs without writing their counts:
// the next line of every kind is written in full.
void forgetRepeatedLines();
// Writes the counts not written yet, as the end of the logs does.
void writeRepeatedCounts();
}  // namespace korva_log_testing
