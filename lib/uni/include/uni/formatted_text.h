// printf-style appending into a text buffer with a fixed upper bound, used
// for the short records the library writes into its own files.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

namespace uni {

// The most text a buffer filled by appendFormatted holds; what would go
// beyond is cut.
inline constexpr std::size_t kFormattedTextLimit = 1024;

// Appends the printf-formatted text to `buffer`, cutting it where the buffer
// would exceed kFormattedTextLimit bytes. Returns the number of bytes
// appended (0 as well on a format error, which leaves the buffer unchanged).
std::size_t appendFormatted(std::string& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::size_t appendFormattedV(std::string& buffer, const char* format, std::va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace uni
