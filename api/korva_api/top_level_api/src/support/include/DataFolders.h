// The device library's data folders below the common documents folder
// (<docs>/Velmaris/Korva with Backup, HWTest_Results, LogFiles and
// SystemXML), the path of the library's own file, the temporary folder and
// small file-system queries. Paths are native; no folder text ends in a
// separator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The folder functions write the folder into `path` and create it when it is
// missing. 0 on success; 100010 (ERR_INTERNAL_ERROR) when the common
// documents folder is not known (path unchanged) or the folder cannot be
// created (path set).
int getDataFolder(std::string& path);
int getLogFilesFolder(std::string& path);
int getSystemXMLFolder(std::string& path);
int getHWTestResultsFolder(std::string& path);
int getBackupFolder(std::string& path);
int getCommonDocumentsFolder(std::string& path);

// The full path of the device library's own file. Null for a null buffer or
// when the library's module cannot be found; otherwise the buffer, whose
// byte at size - 1 is always 0.
char* getModuleFolder(char* buffer, std::size_t size);

// The user's private temporary folder without trailing separator, created
// when missing. Null (and a zeroed buffer) when the query fails or the path
// does not fit into size - 1 characters; null for a null buffer.
char* getTempFolder(char* buffer, std::size_t size);

// std::filesystem::temp_directory_path as text; throws when there is none.
std::string getTempDirectoryPath();

// Creates the folder and its missing parents: true when something was
// created, false for a null path or when all existed. Throws
// std::filesystem::filesystem_error on failure.
bool createFolders(const char* path);

bool pathExists(const std::string& path);
// Throws std::filesystem::filesystem_error for anything but a readable
// regular file.
std::uint64_t fileSize(const std::string& path);
