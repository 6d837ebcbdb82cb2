// The main of the tests that load the device library as the explorer does,
// by its name "vmpxi_api_x64.dll". The program first links a private copy
// of the built library with its listings into a folder of its own and runs
// itself again with that folder on the loader's search path (which the
// loader reads only when a process starts); the copy's folder is also
// where each test puts its configuration document.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HostLibrary.h"
#if defined(KORVANET_TEST_PRIVATE_NETWORK) || defined(KORVANET_TEST_PRIVATE_MOUNTS)
#include "private_network.h"
#endif

// Thread-local storage stays out of LeakSanitizer's roots, as in the host
// tests: this toolchain's exit scan can read the dynamic-TLS record of the
// loaded library copy as garbage and crash after every test has passed.
// Leaving TLS out can only add leak reports, never hide one; those of the
// blocks that glib (which comes with Qt) and Boost.Thread and Boost.Log (the
// explorer's logging) keep for a thread in its thread-local storage are
// suppressed. LSAN_OPTIONS of the environment still take precedence.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libboost_thread.so\nleak:libboost_log.so\n";
}

namespace {
namespace fs = std::filesystem;

// A hard link where the file system allows one: the library is large.
void placeCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to);
}

int runWithPrivateLibrary(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "korvanet-library-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path folder = pattern;
  const fs::path built = fs::canonical(KORVANET_DEVICE_LIBRARY);
  placeCopy(built, folder / "libvmpxi_api.so");
  for (const auto& entry : fs::directory_iterator(built.parent_path())) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".xml" || extension == ".lst"))
      placeCopy(entry.path(), folder / entry.path().filename());
  }
  const char* searchPath = std::getenv("LD_LIBRARY_PATH");
  std::string libraryPath = folder.string();
  if (searchPath && *searchPath) libraryPath += std::string(":") + searchPath;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The child's one search path is the one given here.
  ::unsetenv("LD_LIBRARY_PATH");
  std::string program = fs::canonical("/proc/self/exe").string();
  std::vector<std::string> environment{"LD_LIBRARY_PATH=" + libraryPath,
                                       "KORVANET_PRIVATE_LIBRARY_FOLDER=" + folder.string()};
#ifdef KORVANET_TEST_PRIVATE_NETWORK
  // Its tests use this computer's fixed node ports: in a network of its own.
  korvanet_test::NetworkStart start = korvanet_test::privateNetworkStart(program, arguments);
  program = start.binary;
  arguments = start.arguments;
  environment.push_back(start.environment);
#elif defined(KORVANET_TEST_PRIVATE_MOUNTS)
  // Its tests mount small or read-only file systems: where only it sees
  // them.
  korvanet_test::NetworkStart start = korvanet_test::privateMountStart(program, arguments);
  program = start.binary;
  arguments = start.arguments;
  environment.push_back(start.environment);
#endif
  const int status = korva_host::runProcess(program, arguments, environment);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("KORVANET_PRIVATE_LIBRARY_FOLDER")) return runWithPrivateLibrary(argc, argv);
#ifdef KORVANET_TEST_PRIVATE_NETWORK
  korvanet_test::prepareStartedNetwork();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
