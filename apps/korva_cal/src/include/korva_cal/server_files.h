// The calibration server's files and console: the paths map below the
// public documents folder, the session log, the IPC file and the console
// control handler.
#pragma once
#include <ctime>
#include <map>
#include <string>

namespace korva_cal {

class KorvaCalWindow;

// Until the first session log opens, the log goes to standard error.
void openConsoleLog();
// The log no longer goes to standard error (while a session log is open);
// the other sinks stay.
void closeConsoleLog();
// Fills "SystemXMLPath", "CalServerPath", "LogPath", "IPCFileName" and
// "DefaultE2PromBackup", logs them and creates the four folders; 0.
int setupPaths(std::map<std::string, std::string>& paths);
// "KORVA_CAL_Log__<year><month 2><day>_<hh>h<mm>m<ss>s.txt" of the local time.
std::string sessionLogName(const std::tm& local);
// A new session log file in the folder for every record of INFO or above.
bool openSessionLog(const std::string& logFolder);
// Replaces the IPC file's content with the state word, without line end.
bool signalIpcFile(const std::string& state, const std::string& ipcFile);
// 0, or -1 when the handler cannot be registered. The handler runs on the
// console stand-in's thread: it writes to standard output and asks the
// window for its shut-down, which the window queues to its own thread.
int installConsoleHandler(KorvaCalWindow* window);
// Before the window goes: later console events queue nothing.
void forgetConsoleWindow();

}  // namespace korva_cal
