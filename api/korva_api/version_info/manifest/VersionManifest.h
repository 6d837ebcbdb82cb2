// The version manifest "API.DLL.Manifest.XML": written into the log-files
// folder at every start of the library, it records which build ran, from
// which file, inside which host program, with which board driver and with
// which log and simulation settings. The library never reads it.
#pragma once

// Builds the manifest and replaces the file. Every failure is handled
// inside: a document that cannot be built is logged as "Unknown Error" and
// no file is written. The simulation flag of the caller is not written; the
// file shows the configured "simulation/mode".
void VersionManifest(bool simulated = false);

// The manifest's file name and where it is written.
inline constexpr const char* kVersionManifestFileName = "API.DLL.Manifest.XML";
