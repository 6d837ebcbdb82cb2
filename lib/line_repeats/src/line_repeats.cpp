// The table of repeated lines.
#include "line_repeats/line_repeats.h"

#include <cstdio>
#include <cstring>

namespace line_repeats {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// One FNV-1a step, xor before multiply. The byte is unsigned so that text above 0x7F hashes alike
// whether or not char is signed.
std::uint64_t mix(std::uint64_t hash, unsigned char byte) { return (hash ^ byte) * kFnvPrime; }

}  // namespace

// Each number, whatever its length, enters the hash as a single '#': "owner 1234" and "owner 7"
// both hash as "owner #", and 0x7C and 0x1FFC are one kind. Hexadecimal letters belong to a number
// only after 0x, so "7C" hashes as "#C".
std::uint64_t kindOf(std::uint32_t key, const char* text, std::size_t length) noexcept {
  std::uint64_t hash = kFnvOffset;
  // The key goes in byte by byte ahead of the text, so the same words under another key start from
  // another hash.
  for (int shift = 0; shift < 32; shift += 8) hash = mix(hash, static_cast<unsigned char>(key >> shift));
  for (std::size_t i = 0; i < length;) {
    if (text[i] == '0' && i + 1 < length && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      // An address or a register value in hexadecimal.
      i += 2;
      while (i < length && isHexDigit(text[i])) ++i;
      hash = mix(hash, '#');
      continue;
    }
    if (isDigit(text[i])) {
      while (i < length && isDigit(text[i])) ++i;
      hash = mix(hash, '#');
      continue;
    }
    hash = mix(hash, static_cast<unsigned char>(text[i]));
    ++i;
  }
  return hash;
}

std::uint64_t kindOfText(std::uint32_t key, const char* text, std::size_t length) noexcept {
  std::uint64_t hash = kFnvOffset;
  for (int shift = 0; shift < 32; shift += 8) hash = mix(hash, static_cast<unsigned char>(key >> shift));
  for (std::size_t i = 0; i < length; ++i) hash = mix(hash, static_cast<unsigned char>(text[i]));
  return hash;
}

std::size_t formatCountLine(const CountLine& count, char* out, std::size_t size) noexcept {
  if (!out || size == 0) return 0;
  int n = 0;
  if (count.leftOut) {
    n = std::snprintf(out, size, "%llu lines of more kinds than are counted left out",
                      static_cast<unsigned long long>(count.count));
  } else {
    char suffix[48];
    const int s =
        std::snprintf(suffix, sizeof suffix, " (repeated %llu times)", static_cast<unsigned long long>(count.count));
    // The suffix is measured first and the line gets what remains: with 128 bytes and a count of 7
    // the suffix takes 19, leaving 108 for the line.
    const int room = static_cast<int>(size) - 1 - s;
    n = std::snprintf(out, size, "%.*s%s", room > 0 ? room : 0, count.line, suffix);
  }
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  // snprintf answers the length it wanted, not what it wrote, so a cut text is reported as size -
  // 1.
  return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

void Table::keep(Entry* entry, const char* text, std::size_t length) noexcept {
  entry->length = length < kLineBytes - 1 ? length : kLineBytes - 1;
  std::memcpy(entry->line, text, entry->length);
  entry->line[entry->length] = 0;
}

void Table::countLine(const Entry& entry, CountLine* out) noexcept {
  out->level = entry.level;
  out->count = entry.count;
  out->leftOut = false;
  // The extra byte is the terminator that keep() always sets.
  std::memcpy(out->line, entry.line, entry.length + 1);
}

void Table::leftOutLine(std::uint32_t level, CountLine* out) noexcept {
  out->level = level;
  out->count = leftOut_;
  out->leftOut = true;
  out->line[0] = 0;
  leftOut_ = 0;
}

void Table::take(std::uint64_t kind, std::uint32_t level, const char* text, std::size_t length, std::uint64_t nowNs,
                 Outcome* outcome) noexcept {
  outcome->writeLine = false;
  outcome->counts = 0;
  Entry* free = nullptr;
  Entry* oldest = nullptr;  // the entry written longest ago
  // The scan passes over free entries to the end, since takeCount() can free an entry ahead of one
  // that still holds this kind.
  for (Entry& e : entries_) {
    if (!e.used) {
      if (!free) free = &e;
      continue;
    }
    if (e.kind == kind) {
      e.level = level;
      keep(&e, text, length);
      // Only a kind with nothing pending is written in full again. With lines at 0, 0.5 and 1.2 s,
      // the third finds a count of 1 and gives a count line of 2 instead.
      if (e.count == 0 && nowNs - e.writtenAt >= kPeriodNs) {
        // Not a repeat within the period: written again.
        e.writtenAt = nowNs;
        outcome->writeLine = true;
        return;
      }
      ++e.count;
      if (nowNs - e.writtenAt >= kPeriodNs) {
        countLine(e, &outcome->count[outcome->counts++]);
        e.count = 0;
        e.writtenAt = nowNs;
      }
      return;
    }
    if (!oldest || e.writtenAt < oldest->writtenAt) oldest = &e;
  }
  Entry* taken = free;
  if (!taken && oldest && nowNs - oldest->writtenAt >= kPeriodNs) {
    // A kind quiet for a period gives its entry up, its count written.
    if (oldest->count) countLine(*oldest, &outcome->count[outcome->counts++]);
    taken = oldest;
  }
  if (!taken) {
    // Every entry is in use within the period: counted with the others
    // that find none.
    ++leftOut_;
    // The count line carries the numerically highest level among the lines it stands for.
    if (level > leftOutLevel_) leftOutLevel_ = level;
    // The first line left out is reported at once with a count of 1; later ones gather until a
    // period has passed.
    if (!leftOutWritten_ || nowNs - leftOutWrittenAt_ >= kPeriodNs) {
      leftOutLine(leftOutLevel_, &outcome->count[outcome->counts++]);
      leftOutWrittenAt_ = nowNs;
      leftOutWritten_ = true;
      leftOutLevel_ = 0;
    }
    return;
  }
  taken->used = true;
  taken->kind = kind;
  taken->level = level;
  taken->count = 0;
  taken->writtenAt = nowNs;
  keep(taken, text, length);
  outcome->writeLine = true;
}

bool Table::takeCount(CountLine* out) noexcept {
  for (Entry& e : entries_) {
    if (!e.used) continue;
    const bool counted = e.count != 0;
    if (counted) countLine(e, out);
    // Entries with no count are emptied too, so each call goes on where the last one ended.
    e = Entry{};
    if (counted) return true;
  }
  if (leftOut_) {
    leftOutLine(leftOutLevel_, out);
    leftOutLevel_ = 0;
    leftOutWritten_ = false;
    return true;
  }
  // With the flag cleared, the next line left out is reported at once, not held for the period.
  leftOutWritten_ = false;
  return false;
}

}  // namespace line_repeats
