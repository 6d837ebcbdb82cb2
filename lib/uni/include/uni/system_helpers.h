// Small system helpers: the millisecond tick and the removal of a file that
// may be read-only.
#pragma once
#include <cstdint>
#include <string>

namespace uni {

// The multimedia-timer millisecond tick (wraps after about 49.7 days); for
// durations, compute differences in unsigned 32-bit arithmetic.
std::uint32_t getTickMs();

// Removes the file, clearing its read-only attribute first. False when it
// does not exist, the attribute cannot be cleared or the removal fails.
bool deleteFile(const std::string& path);
// The same for a wide path, converted to the process's narrow (UTF-8) form;
// false as well for a path that has no such form.
bool deleteFile(const std::wstring& path);

}  // namespace uni
