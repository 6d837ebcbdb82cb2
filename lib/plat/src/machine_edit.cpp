// Rewriting the machine description in place.
#include "machine_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "plat/devices.h"

namespace plat::detail {
namespace fs = std::filesystem;

namespace {

class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

bool editMachineDescription(const std::function<void(pugi::xml_node machine)>& edit, DWORD& error) {
  const fs::path path = machineDescriptionPath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  FileLock lock(path.string() + ".lock");
  if (!lock.held()) {
    error = errorFromErrno(errno);
    return false;
  }
  pugi::xml_document doc;
  // Comments and white space stay as the user wrote them.
  constexpr unsigned kParse = pugi::parse_full | pugi::parse_ws_pcdata;
  std::string content, fault;
  switch (readMachineDescription(content, fault)) {
    case DescriptionRead::Missing:
      break;
    case DescriptionRead::Fault:  // a pipe or a folder in its place is left as it is
      error = ERROR_INVALID_DATA;
      return false;
    case DescriptionRead::Read:
      if (!doc.load_buffer(content.data(), content.size(), kParse)) {
        error = ERROR_INVALID_DATA;
        return false;
      }
      break;
  }
  pugi::xml_node machine = doc.child("machine");
  if (!machine) machine = doc.append_child("machine");
  edit(machine);
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    out << '\n';  // text after the root element is not kept by the parser
    out.flush();
    if (!out) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    error = errorFromErrno(ec.value());
    return false;
  }
  return true;
}

}  // namespace plat::detail
