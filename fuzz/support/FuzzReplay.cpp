// The entry of a fuzz program without libFuzzer: runs the program's input
// function once on every file of the folders and files given, in name order.
// The ordinary sanitizer build replays the checked-in seeds this way, so a
// crash on a known input fails its tests without a libFuzzer build. As with
// libFuzzer, "-timeout=N" aborts the run when one input takes more than N
// seconds (other "-" flags are ignored).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Programs without a set-up of their own get this one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) { return 0; }

namespace {

// The input running, for the message of the timeout.
char g_running[4096];

void inputTimedOut(int) {
  constexpr char kPrefix[] = "replay: timeout on ";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  written = ::write(STDERR_FILENO, g_running, ::strnlen(g_running, sizeof g_running));
  written = ::write(STDERR_FILENO, "\n", 1);
  std::abort();
}

std::vector<std::filesystem::path> replayInputs(int argc, char** argv, unsigned& timeout) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      if (std::strncmp(argv[i], "-timeout=", 9) == 0) timeout = static_cast<unsigned>(std::atoi(argv[i] + 9));
      continue;
    }
    const std::filesystem::path given(argv[i]);
    if (std::filesystem::is_directory(given)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(given)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else {
      inputs.push_back(given);
    }
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  unsigned timeout = 0;
  const auto inputs = replayInputs(argc, argv, timeout);
  if (timeout > 0) ::signal(SIGALRM, &inputTimedOut);
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 1;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::snprintf(g_running, sizeof g_running, "%s", input.c_str());
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
  }
  std::printf("replay: %zu inputs\n", inputs.size());
  // No input at all means the seeds went missing.
  return inputs.empty() ? 1 : 0;
}
