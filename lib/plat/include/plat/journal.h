// The platform's journal of calls that change the simulated machine or
// start programs: <plat root>/records/journal.jsonl, one JSON object per
// call, "call" naming it and every argument by name. Tests and the stand-ins
// of other programs read it to see what a run asked of the system.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat {

struct JournalField {
  std::string_view name;
  std::variant<std::string_view, std::int64_t, bool> value;
};

// Appends one line; each line goes out in a single write, so lines of
// several processes never interleave. A journal that cannot be written is
// no reason for the call itself to fail: the fault goes to standard error.
void journalCall(std::string_view call, std::initializer_list<JournalField> fields);

std::string journalPath();

// The text of a journal value as JSON writes it ("\"" and "\\" escaped,
// control characters as \u00XX).
std::string jsonQuoted(std::string_view text);

}  // namespace plat
