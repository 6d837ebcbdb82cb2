// Append-only call journal under the platform root.
#include "plat/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "plat/root.h"

namespace plat {

std::string journalPath() { return (platRoot() / "records" / "journal.jsonl").string(); }

std::string jsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

void journalCall(std::string_view call, std::initializer_list<JournalField> fields) {
  std::string line = "{\"call\":" + jsonQuoted(call);
  for (const JournalField& f : fields) {
    line += ',' + jsonQuoted(f.name) + ':';
    if (const auto* s = std::get_if<std::string_view>(&f.value))
      line += jsonQuoted(*s);
    else if (const auto* n = std::get_if<std::int64_t>(&f.value))
      line += std::to_string(*n);
    else
      line += std::get<bool>(f.value) ? "true" : "false";
  }
  line += "}\n";
  const std::string path = journalPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ssize_t written = -1;
  if (fd >= 0) {
    written = ::write(fd, line.data(), line.size());
    ::close(fd);
  }
  if (written != static_cast<ssize_t>(line.size()))
    std::fprintf(stderr, "plat: journal %s not written: %s\n", path.c_str(), std::strerror(errno));
}

}  // namespace plat
