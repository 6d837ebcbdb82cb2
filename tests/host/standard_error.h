// What the process writes to its standard output or error while a step
// runs: the device host's and the driver's lines go to the error stream.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korva_host {

// What the process writes to `stream` (1 or 2) while `run` runs, kept in
// `file`.
template <class Run>
std::string streamOf(int stream, const std::filesystem::path& file, Run run) {
  std::fflush(stream == 1 ? stdout : stderr);
  const int saved = ::dup(stream);
  const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(capture, stream);
  ::close(capture);
  run();
  std::fflush(stream == 1 ? stdout : stderr);
  ::dup2(saved, stream);
  ::close(saved);
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Run>
std::string standardErrorOf(const std::filesystem::path& file, Run run) {
  return streamOf(2, file, run);
}

template <class Run>
std::string standardOutputOf(const std::filesystem::path& file, Run run) {
  return streamOf(1, file, run);
}

// How often `text` occurs in `lines`.
inline std::size_t occurrences(const std::string& lines, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + text.size())) ++n;
  return n;
}

}  // namespace korva_host
