// The files the self-test dialog saves its check results to: one board's
// document as it was read, or every board's document below one "Results"
// element.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An empty name, or a file that could not be opened, written or closed.
inline constexpr std::int32_t kResultFileFailed = 1001;

// The content unchanged; the file created or emptied first. 0, or
// kResultFileFailed; a regular file that could not be written in full is
// removed, so that no part of a result passes for the whole.
std::int32_t saveResultFile(const std::string& content, const std::string& fileName);

// A declaration, then "Results" with each text's root element in order,
// indented by a tab per level. A text that does not parse adds nothing (the
// log names it). 0, or kResultFileFailed as above.
std::int32_t saveAllResults(const std::vector<std::string>& texts, const std::string& fileName);
