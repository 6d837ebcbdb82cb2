// Saving a file so that a failed save never costs the file it replaces.
#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace uni {

// Writes `content` into a new file beside `path`, flushes it to the disk and
// renames it over `path`. An existing file keeps its permissions, and one
// this process may not write is refused (a read-only file stays read-only).
// A symbolic link is followed: its target is replaced, the link stays. On
// any failure the file at `path` is as it was, the temporary is gone and the
// cause is answered; success answers an empty error.
std::error_code replaceFileContent(const std::string& path, std::string_view content);

// The cause of a failed save as a user reads it: "no space left on the
// device", "not allowed to write", otherwise the system's own text.
std::string saveErrorText(const std::error_code& error);

// "'<path>' could not be written: <cause>", the one form every saving part
// of the programs tells a failed save in.
std::string saveFailureText(const std::string& path, const std::error_code& error);

}  // namespace uni
