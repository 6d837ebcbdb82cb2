// The shell's pieces over one application object on Qt's offscreen
// platform, set up as a desktop of 144 DPI with a pixel ratio of 1.5 (a
// real X server cannot be asked for both), with its own settings folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "uni/log.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "vema2explorer-shell-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 2;
  // Qt reads the settings folder once per process: every test shares it
  // and starts from a cleared store.
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_FONT_DPI", "144", 1);
  ::setenv("QT_SCALE_FACTOR", "1.5", 1);
  // Records reach only the sinks a test adds.
  uni::log::prepareLogging();
  int result = 0;
  {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code error;
  fs::remove_all(folder, error);
  return result;
}
