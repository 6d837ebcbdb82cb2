// The folder under which the platform stand-ins keep everything they
// simulate (registry, common documents, temporary folder, system folder),
// and the switches that make single platform queries fail for tests.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// $KORVA_PLAT_ROOT, else $XDG_STATE_HOME/korva, else ~/.local/state/korva.
// Created (mode 0700) when missing. Read anew on every call, so a test may
// point it elsewhere at any time.
std::filesystem::path platRoot();

// A platform query named `query` fails while it is switched on here or
// listed in $KORVA_PLAT_FAIL (comma separated). Names in use:
// "common_documents", "temp_path", "module_file", "system_directory".
bool isFailureInjected(std::string_view query);
void injectFailure(std::string_view query, bool fail);

// Whether the process counts as elevated ($KORVA_PLAT_ELEVATED=1, or set
// here); registry writes need it.
bool isElevated();
void setElevatedOverride(int state);  // -1 follows the environment, 0 no, 1 yes

}  // namespace plat
