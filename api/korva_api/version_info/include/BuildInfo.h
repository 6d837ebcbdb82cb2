// Facts about this build of the device library, written in by the build and
// never changed at run time. Read by the version properties, the version
// manifest and the log preamble.
#pragma once

namespace BuildInfo {

extern const char* const fullVersion;    // major.minor.patch.revision, 8.3.1.123
extern const char* const revision;       // source revision, decimal: 123
extern const char* const revisionDate;   // "YYYY-MM-DD HH:MM:SS" of that revision
extern const char* const buildDate;      // "YYYY-MM-DD HH:MM" of the build
extern const char* const cleanFlag;      // empty for a build from unmodified sources
extern const char* const stateMark;      // "c" clean, "m" modified sources
extern const char* const comment;        // "Revision: <rev>\nHash: <changeset>\n"
extern const char* const compileDate;    // the compiler's date text, "Nov  5 2026"
extern const char* const compileTime;    // the compiler's time text, "12:20:40"
extern const char* const configuration;  // build configuration, "Release"
extern const char* const buildComputer;  // host name of the build machine
extern const char* const buildUser;      // user who made the build
extern const char* const changeset;      // source-control commit hash, hexadecimal

}  // namespace BuildInfo
