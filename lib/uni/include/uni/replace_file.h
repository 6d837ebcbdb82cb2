// Saving a file so that a failed save never costs the file it replaces.
#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace uni {

// Writes `content` into a new file beside `path`, flushes it to the disk and
// renames it over `path`. An existing file keeps its permissions, and one
// this process may not write is refused (a read-only file stays read-only).
// Symbolic links are followed to the file at the end of the chain (each
// relative link read against its own folder): that file is replaced, every
// link stays; a chain that leads in a circle is refused. Before the write
// the temporaries that writers no longer alive left beside the file are
// removed. On any failure the file at `path` is as it was, the temporary is
// gone and the cause is answered; success answers an empty error.
std::error_code replaceFileContent(const std::string& path, std::string_view content);

// The same save with the bytes of the file `source` as the new content.
std::error_code replaceFileWithCopy(const std::string& path, const std::string& source);

// The file a save of `path` replaces: the end of its chain of links (`path`
// itself when it is no link). Empty with the error set when a link cannot be
// read or the chain leads in a circle.
std::string replacedFilePath(const std::string& path, std::error_code& error);

// Removes from `folder` the temporaries of every file's save whose writer is
// no longer alive (a save killed mid-write leaves one); a live writer's
// stays. The number removed; none for an empty name (no folder, not the
// working one).
int removeStaleTemporaries(const std::string& folder);

// The two refusals that lie in the folder rather than in the file: the
// folder takes no new file from this user, or (a sticky folder) lets only
// the file's owner replace it. Both compare equal to permission_denied.
enum class FolderRefusal { kTakesNoNewFile = 1, kKeepsOwnersFile = 2 };
std::error_code make_error_code(FolderRefusal refusal);

// The cause of a failed save as a user reads it: "no space left on the
// device", "not allowed to write", otherwise the system's own text.
std::string saveErrorText(const std::error_code& error);

// "'<path>' could not be written: <cause>", the one form every saving part
// of the programs tells a failed save in; a cause that lies in the folder
// names the folder.
std::string saveFailureText(const std::string& path, const std::error_code& error);

}  // namespace uni

template <>
struct std::is_error_code_enum<uni::FolderRefusal> : std::true_type {};
