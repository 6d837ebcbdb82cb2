// What the process writes to its standard error while a step runs: the
// device host's and the driver's lines go there.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korva_host {

// `run`'s lines, kept in `file`.
template <class Run>
std::string standardErrorOf(const std::filesystem::path& file, Run run) {
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(capture, 2);
  ::close(capture);
  run();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How often `text` occurs in `lines`.
inline std::size_t occurrences(const std::string& lines, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + text.size())) ++n;
  return n;
}

}  // namespace korva_host
