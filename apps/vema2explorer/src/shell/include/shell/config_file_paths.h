// The paths the explorer's configuration files are kept under: a name in
// the configuration folder, and whether two names reach the same file, so
// that the document the device library reads is never written over by
// another spelling of its path or a link to it.
#pragma once
#include <string>

// The folder and the name with one "/" between them; the name alone for an
// empty folder.
std::string joinConfigPath(const std::string& folder, const std::string& name);

// True when both exist and are the same file (links followed), or, when
// either does not exist, when their normalised absolute paths are equal.
bool isSameFile(const std::string& a, const std::string& b);
