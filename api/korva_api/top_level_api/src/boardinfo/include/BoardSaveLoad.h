// A board's configuration document: written by reading every acquisition
// and channel property that the board's property document describes
// through the string router, applied by setting them again, and the
// default and last saved configurations. The configuration document has
// the root "Configuration" with "Acquisition", "Channel" and "BoardInfo";
// beside it a result document ("Configuration" while writing, "Results"
// after a load) records the outcome of every read or set. Everything runs
// on the caller's thread under the API lock of the exported call.
#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// Writes the board's current configuration into fresh documents and keeps
// them on the board as its configuration and configuration result document.
int BoardSaveParameters(int nBoardNo);
// Writes the configuration into `config` and the read results into
// `result`; a null document is replaced by a new one, and only those new
// documents are kept on the board. 256 for a board number outside 0..128;
// 100010 without a property document or its sections; otherwise 0 or the
// merged code of the mode reads.
int WriteBoardConfig(int nBoardNo, std::shared_ptr<pugi::xml_document> config,
                     std::shared_ptr<pugi::xml_document> result);

// How GetDefaultConfig resets the board before it writes: a read of the
// default leaves the discrete outputs, the polling and the ring geometry as
// they are; applying the default resets the board's settings completely.
enum class DefaultConfigUse { Read, Apply };
// The board's default configuration as unindented text. The board's
// settings are reset, written and then put back (the setting members of
// the board record and its logical-reset flag); the board keeps the
// default configuration and result documents. The first positive code of
// the reset and the writer is returned and the text is left untouched;
// otherwise 0 (their warnings are only logged by them).
int GetDefaultConfig(int nBoardNo, std::string& sConfig, DefaultConfigUse use = DefaultConfigUse::Read);
// The same with the board's default configuration document itself instead
// of its text (left untouched on a positive code as well).
int GetDefaultConfigDocument(int nBoardNo, std::shared_ptr<pugi::xml_document>& document, DefaultConfigUse use);
// The path of the board's last configuration file ("Board{n}_Config.XML"
// in the system XML folder) when it loads and names the board's current
// "BoardName" and, where the file and the board both carry one, its
// "SerialNumber"; 0. Otherwise the name is cleared: -400000, or 100010
// when the board's own name cannot be read.
int GetLastConfigFileName(int nBoardNo, std::string& sFileName);

// Applies the board's configuration document through the string router,
// compares the configuration read back with it and sets what differs again
// (at most five passes); the "Results" document becomes the board's
// configuration result document. 0 for a board without document; 256,
// 100010 as WriteBoardConfig; otherwise the merged code of the settings.
int BoardLoadParameters(int nBoardNo);

// The segments of a "/"-separated path, empty ones dropped.
std::vector<std::string> splitPath(const std::string& path);
// Whether the result documents list every setting
// ("xml/configresultdocumentverbose").
bool isConfigResultVerbose();
