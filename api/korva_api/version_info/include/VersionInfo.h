// The version texts of the device library (items of "driver/api" and
// "driver/sys") and the "SystemVersions" document.
//
// The getters have the router's call form 1: they ignore the board and
// channel numbers, write their answer into `sval` and return 0.
#pragma once
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>

int GetVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);          // "1.0.0.123"
int GetVersionEx_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "1.0.0.123 (123 [c]) -2026-11-05 12:15"
int GetVersionRevision_Str(int nBoardNo, int nChannelNo, std::string& sval);  // "123 [c]"
int GetBuildType_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "Release"
int GetBuildDate_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "2026-11-05 12:15"
// The build comment on one line: every CR, then every LF, becomes a blank.
int GetComment_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The board driver's version text while board 0 is open; otherwise (no
// boards, board 0 closed, simulated boards) `sval` stays as it is.
int GetSysVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The Versions document as text: XML declaration, then the elements without
// indentation or line breaks.
int GetSystemVersions_Str(int nBoardNo, int nChannelNo, std::string& sval);

// Appends "Versions" to the document with the entries ID0 (library), ID1
// (board driver), ID2 and ID3 (bridge filter driver, only while it is
// installed) and ID4 to ID7 (the four listing documents). 0, or 100010 when
// an element or attribute cannot be added (merged over the entries).
int buildSystemVersions(pugi::xml_document& document);

// Appends "ID<n>" to `versions` with one attribute per map entry, in map
// order (so Comment, Description, FileName, FilePath, Version). 0 or 100010.
int appendVersionEntry(pugi::xml_node versions, int n, const std::map<std::string, std::string>& attributes);

// What the version texts and the manifest need from parts of the library
// that are built on top of this one (board access, document cache, string
// router). The default answers "not available" for everything: no board
// driver version, no bridge filter driver, no listing, and 100011
// (ERR_FUNCTION_NOT_IMPLEMENTED) for property reads.
class IfVersionSources {
 public:
  enum class Listing { Board, Enclosure, Firmware, Teds };

  virtual ~IfVersionSources() = default;
  // The version text the board driver reports for board 0 when boards are
  // present and board 0 is open; leaves `text` unchanged otherwise.
  virtual void getSysDriverVersion(std::string& text);
  // The bridge filter driver's own Versions document as text; 0 on success.
  virtual int getBridgeFilterVersionText(std::string& text);
  // A listing document and the path it was read from; 0 when known. The
  // document may be null with a path, or the path empty with a document.
  virtual int getListingAndPath(Listing listing, std::shared_ptr<const pugi::xml_document>& document,
                                std::string& path);
  // A string-property read through the string router (target, item).
  virtual int readStringProperty(const std::string& target, const std::string& item, std::string& value);
};

// Installs the sources (null puts the defaults back). Called once by the
// library's start-up code when the layers above are ready.
void setVersionSources(std::shared_ptr<IfVersionSources> sources);
std::shared_ptr<IfVersionSources> getVersionSources();
