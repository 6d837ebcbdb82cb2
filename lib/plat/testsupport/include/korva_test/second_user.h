// Test support for what a second user of a shared computer meets: two user
// ids and the group they share, files made theirs, and the process run as
// one of them for a while. Only a process run by root with the computer's
// user ids (no user namespace that maps root alone) can do this.
#pragma once
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korva_test {

inline constexpr uid_t kUser = 47201;
inline constexpr uid_t kOtherUser = 47202;
inline constexpr gid_t kSharedGroup = 47200;

// Empty when this process may give files to the two users (tried on a new
// file `probe`, removed again), else why not.
inline std::string secondUserRefusal(const std::filesystem::path& probe) {
  if (::geteuid() != 0) return "only a process run by root can act as a second user";
  std::ofstream(probe) << "";
  const bool given = ::chown(probe.c_str(), kOtherUser, kSharedGroup) == 0;
  const std::string cause = std::strerror(errno);
  std::filesystem::remove(probe);
  return given ? std::string() : "this user namespace maps no second user (" + cause + ")";
}

// The whole process (every thread: the C library sets the ids of all) runs
// as kUser, a member of the shared group, until this goes; the saved ids
// stay root's to come back to.
class AsUser {
 public:
  AsUser() : groups_(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0))) {
    groups_.resize(
        static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups_.size()), groups_.data()), 0)));
    const gid_t shared[] = {kSharedGroup};
    became_ = ::setgroups(1, shared) == 0 && ::setresgid(kUser, kUser, 0) == 0 && ::setresuid(kUser, kUser, 0) == 0;
  }
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;
  ~AsUser() {
    (void)!::setresuid(0, 0, 0);
    (void)!::setresgid(0, 0, 0);
    (void)!::setgroups(groups_.size(), groups_.data());
  }
  bool became() const { return became_; }

 private:
  std::vector<gid_t> groups_;
  bool became_ = false;
};

// A folder and a file in it as a shared computer has them: their owners
// (both of the shared group) and modes, and for a save of the file by kUser
// that the folder refuses, how the refusal names the folder ("<folder>"
// where its name goes); empty when the save goes through.
struct SharedFolderCase {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner;
  mode_t fileMode;
  uid_t fileOwner;
  std::string cause;
};

// The two folders that refuse a save of a file the user may write: another
// user's, and a sticky one where only a file's owner replaces it.
inline std::vector<SharedFolderCase> foldersThatRefuseTheUser() {
  return {{"the user's file in another's folder", 0755, kOtherUser, 0644, kUser,
           "not allowed to add files to the folder <folder>"},
          {"the group's file in a sticky folder", 01777, 0, 0664, kOtherUser,
           "the folder <folder> lets only the file's owner replace it"}};
}

// The existing folder and file given the case's owners and modes; false
// when refused.
inline bool shareAs(const SharedFolderCase& c, const std::filesystem::path& folder, const std::filesystem::path& file) {
  return ::chown(file.c_str(), c.fileOwner, kSharedGroup) == 0 && ::chmod(file.c_str(), c.fileMode) == 0 &&
         ::chown(folder.c_str(), c.folderOwner, kSharedGroup) == 0 && ::chmod(folder.c_str(), c.folderMode) == 0;
}

// The case's cause with the folder named.
inline std::string causeNaming(const SharedFolderCase& c, const std::filesystem::path& folder) {
  std::string cause = c.cause;
  if (const std::size_t at = cause.find("<folder>"); at != std::string::npos)
    cause.replace(at, 8, "'" + folder.string() + "'");
  return cause;
}

}  // namespace korva_test
