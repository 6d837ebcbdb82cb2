// The string-command targets "virtualboard" and "virtualenclosure": a host
// writes the description of a board or an enclosure that is not installed
// to the item "key" (in the form of the configuration's simulated boards or
// simulated enclosures, its "IDDEMO" entry describing the virtual one), the
// library builds that board at index 128 on the simulator (or that
// enclosure at index 64) and hands the resulting documents out as XML text
// through the read items. The documents are the process-wide stores of the
// API configuration state (apiConfigState()).
//
// Everything runs under the API lock that the string exports hold: the
// evaluation changes the board count, the simulated flag and the
// device-access mode for its duration, so no other request may run
// meanwhile.
#pragma once
#include <string>

class PropertyTableBuilder;

// Builds the described board at index 128 on the simulator: rebuilds,
// reloads, opens, resets and configures it, keeps its property and
// configuration documents and its base firmware check, with
// `withHardwareChecks` also the result of its hardware checks, and closes
// and clears it again. The combined result of the steps; 100010 when the
// board's description cannot be built or a step threw (the property and
// configuration stores are then empty, never an earlier board's); 100031
// with 128 or more boards present, 100015 while an acquisition runs, 260803 for a
// description that is no XML document (nothing changed in each case). The
// board count, the simulated flag and the device-access mode are back at
// their values when it returns, also when a step threw; board 128 is closed
// and cleared on every path. std::runtime_error "Singleton not
// instantiated" without board manager, before anything changed.
int evaluateVirtualBoard(const std::string& description, bool withHardwareChecks);

// Target "virtualboard". The setters take the description text; the board
// and channel numbers are not used.
int SetVirtualBoardKey_Str(int nBoardNo, int nChannelNo, const char* sval);
int SetVirtualBoardSelfTest_Str(int nBoardNo, int nChannelNo, const char* sval);
// "key" and "selftest" can only be written: 100015.
int GetVirtualBoardKey_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetVirtualBoardSelfTest_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The stored document as one line of XML and 0; 100007 with sval unchanged
// while the store is empty.
int GetVirtualBoardProperties_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetVirtualBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetVirtualBoardFirmware_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetVirtualBoardCheckResult_Str(int nBoardNo, int nChannelNo, std::string& sval);

// Target "virtualenclosure". The key builds enclosure 64 from the
// description and keeps its property document: 0; 260803 for a description
// that is no XML document and 100010 when no property document could be
// made for it (the store keeps its content in both cases).
// std::runtime_error "Singleton not instantiated" without enclosure
// manager.
int SetVirtualEnclosureKey_Str(int nEnclosureNo, int nItemNo, const char* sval);
int GetVirtualEnclosureKey_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetVirtualEnclosureProperties_Str(int nEnclosureNo, int nItemNo, std::string& sval);

// The setter of read-only rows: changes nothing, 100015.
int SetNotAllowed_Str(int nBoardNo, int nChannelNo, const char* sval);

// The rows of the two targets.
void registerVirtualTargetProperties(PropertyTableBuilder& tables);
