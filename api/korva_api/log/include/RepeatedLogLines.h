// Repeated lines of the device library's logs, counted with the board
// driver's table (line_repeats.h) by their whole text (the command result
// line's without its duration), since their numbers tell them apart: the
// first line of a kind
// is written, then a count "<the latest line> (repeated N times)" at most
// once a second while the kind goes on, and the rest when the logs shut
// down. The command log counts the result lines of failed and warned calls
// this way; the developer log the calls a trace scope writes for a message
// of their function, by the entry line with its first message.
#pragma once
#include <string_view>

#include "ApiLog.h"

namespace korva_log_detail {
// Whether a trace scope's entry line (with its first message) is counted
// instead of written (the count lines that are due are written); the scope
// then leaves its later lines out. Never throws.
bool countedTraceLine(SpdLevel level, std::string_view text) noexcept;
}  // namespace korva_log_detail

namespace korva_log_testing {
// Forgets the repeated lines of both logs without writing their counts:
// the next line of every kind is written in full.
void forgetRepeatedLines();
// Writes the counts not written yet, as the end of the logs does.
void writeRepeatedCounts();
}  // namespace korva_log_testing
