// Repeated log lines counted by their kind instead of written again.
//
// A line's kind is its key (the request a driver serves, or 0) and its text
// with the numbers left out: the lines of one cause differ only in their
// numbers (an owner, an offset, a count, an address) and are one kind
// (kindOf); a log whose numbers tell its lines apart takes the whole text
// (kindOfText).
// The first line of a kind is written; the lines of that kind after it are
// counted, and while they go on a count line ("<the latest line> (repeated
// N times)") is written at most once a period. The table holds a fixed
// number of kinds: a new kind takes a free entry or one whose last line was
// written a period or more ago (its count written first); when every entry
// is in use within the period, the lines of further kinds are not written
// but counted together ("N lines of more kinds than are counted left
// out"), also at most once a period. So every log of the table receives at
// most kEntries + 1 lines a period from a flood of any number of kinds, and
// no kind is written in full again while it repeats within the period.
//
// Not thread safe: the caller holds its own lock around take() and
// takeCount(), brings the time in nanoseconds of a monotonic clock and
// writes the lines the outcome names (the line, then the count lines). The
// table needs no memory beyond its own and makes no system call, so the
// board driver uses it as it is.
#pragma once
#include <cstddef>
#include <cstdint>

namespace line_repeats {

inline constexpr std::uint32_t kEntries = 64;
inline constexpr std::size_t kLineBytes = 256;  // a line kept for its count line, with its terminator
inline constexpr std::uint64_t kPeriodNs = 1'000'000'000;

// The kind of a line of `length` bytes: `key` and the text with every
// decimal digit and every hexadecimal digit after "0x" left out.
std::uint64_t kindOf(std::uint32_t key, const char* text, std::size_t length) noexcept;
// The kind of a line that repeats only with the same text: `key` and the
// whole text, numbers and all (for logs whose numbers tell their lines
// apart: a register, a value).
std::uint64_t kindOfText(std::uint32_t key, const char* text, std::size_t length) noexcept;

// A count line to write, at the level of the line it counts: `count`
// lines like `line` (the latest of them), or with `leftOut` the lines of
// more kinds than are counted.
struct CountLine {
  std::uint32_t level = 0;
  std::uint64_t count = 0;
  bool leftOut = false;
  char line[kLineBytes] = {};
};
// Writes the count line's text into `out` (`size` bytes, at least 64),
// "<line> (repeated N times)" with the line cut where the count needs room,
// or "N lines of more kinds than are counted left out"; answers its length.
std::size_t formatCountLine(const CountLine& count, char* out, std::size_t size) noexcept;

struct Outcome {
  bool writeLine = false;  // the line itself is written
  std::uint32_t counts = 0;
  CountLine count[2];  // the first `counts` are written
};

class Table {
 public:
  // One line of `kind` at the caller's `level`, `length` bytes of `text`,
  // at `nowNs`.
  void take(std::uint64_t kind, std::uint32_t level, const char* text, std::size_t length, std::uint64_t nowNs,
            Outcome* outcome) noexcept;
  // Takes one count not written yet and forgets its kind (the next line of
  // it is written in full): false when none is left. A report (the end of a
  // log, a closed file) calls it until it answers false.
  bool takeCount(CountLine* out) noexcept;

  // The lines of more kinds than are counted that were left out since the
  // last count of them (for tests).
  std::uint64_t leftOut() const noexcept { return leftOut_; }

 private:
  struct Entry {
    std::uint64_t kind = 0;
    std::uint32_t level = 0;
    std::uint32_t count = 0;      // lines since the line or its last count was written
    std::uint64_t writtenAt = 0;  // when that was
    std::size_t length = 0;
    char line[kLineBytes] = {};  // the latest line of the kind
    bool used = false;
  };
  static void keep(Entry* entry, const char* text, std::size_t length) noexcept;
  static void countLine(const Entry& entry, CountLine* out) noexcept;
  void leftOutLine(std::uint32_t level, CountLine* out) noexcept;

  Entry entries_[kEntries];
  std::uint64_t leftOut_ = 0;
  std::uint32_t leftOutLevel_ = 0;
  std::uint64_t leftOutWrittenAt_ = 0;
  bool leftOutWritten_ = false;
};

}  // namespace line_repeats
