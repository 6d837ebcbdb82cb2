// The crash reporting service in the shape of the CrashRpt library's C
// interface, as a recorder: every call is journaled with its arguments by
// name and nothing is taken over (no signal or exception handlers). The
// query "crash_install" of isFailureInjected makes the install fail.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct CR_INSTALL_INFOA {
  std::uint32_t cb = 184;
  std::string pszAppName;
  std::string pszAppVersion;
  std::uint32_t dwFlags = 0;
  std::uint32_t uMiniDumpType = 0;
  std::string pszErrorReportSaveDir;
};

// 0 on success, else non-zero with crGetLastErrorMsgA telling why.
int crInstallA(const CR_INSTALL_INFOA& info);
int crAddFile2A(const std::string& file, const std::string& destinationName, const std::string& description,
                std::uint32_t flags);
int crAddScreenshot2(std::uint32_t flags, int jpegQuality);
int crUninstall();
// Copies the last error's text into the buffer (at most size - 1
// characters and the terminator); its length.
int crGetLastErrorMsgA(char* buffer, std::uint32_t size);

}  // namespace plat
