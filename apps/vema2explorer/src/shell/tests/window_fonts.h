// The fonts of the shell's window tests: a private fontconfig file that
// maps the application's "Segoe UI" to the bundled DejaVu Sans, so that font
// heights and text positions are the same on every machine; and the set-up
// a window test program makes before Qt reads its environment.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "korva_test/plat_root.h"

namespace shell_test {

// The file, its font cache in `cache`.
inline void writeFontConfig(const std::filesystem::path& file, const std::filesystem::path& cache) {
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                      << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                      << "  <cachedir>" << cache.string() << "</cachedir>\n"
                      << "  <alias binding=\"same\"><family>Segoe UI</family>"
                      << "<prefer><family>DejaVu Sans</family></prefer></alias>\n</fontconfig>\n";
}

// Before the X server's environment makes the application object: Qt reads
// the settings folder and fontconfig its file once per process.
// The folder goes when the program ends.
inline void prepareWindowTestProcess(const std::string& name) {
  struct ProcessFolder {
    std::filesystem::path path;
    ~ProcessFolder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const ProcessFolder kept{korva_test::makeTempFolder(name.c_str())};
  const std::filesystem::path& folder = kept.path;
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  writeFontConfig(folder / "fonts.conf", folder / "fontcache");
  ::setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
  // The shared X server reports 100 DPI; the window's sizes and the
  // splash's scale are those of a 96-DPI desktop.
  ::setenv("QT_FONT_DPI", "96", 1);
}

}  // namespace shell_test
