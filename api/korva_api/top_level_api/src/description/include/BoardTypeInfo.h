// Board type identification: the identity fields of a board's record
// (model codes, versions, serial numbers, feature set, channel counts and
// first channel numbers) from its FPGA registers and its base, self-
// calibration and connector EEPROM documents, and the default connector
// document of the board listing for a board without one.
//
// Every operation takes the board index (0..128) and answers a result code:
// 256 for an index outside 0..128, 261 when the board cannot be opened for
// raw access. A field that cannot be read keeps its value; no operation
// clears the record on failure. They run on the calling thread during the
// start or under the API lock; two of them must not run at once for one
// board. Without a board manager they throw "Singleton not instantiated".
#pragma once

// Model codes, FPGA version and the feature set's variant field from the
// FPGA (BAR1 0x00, 0x04, 0x0C). With "VEMA_BASE_MODEL" set, its model and
// no register. 775 when a register read fails (nothing changed). A board
// that was open stays open.
int TypeInfoFromFPGA(int nBoardNo);
// Reads the base EEPROM into the board's base and self-calibration
// documents: 0 (the identification status 100013 when no document came),
// or 100013 when the read failed.
int LoadBaseEEPromXML(int nBoardNo);
// Base identity, feature set and channel counts from the EEPROM documents;
// 100010 without the documents or their BoardInfo and BoardFeatures.
int TypeInfoBoardFromXML(int nBoardNo);
// Re-reads the connector EEPROM document from the board; 0 also when no
// document came back.
int reloadBoardEEPromXML(int nBoardNo);
// The board listing's default connector document for the board's connector
// model: 100010 when the board has one already or the listing has no
// defaults, 100014 without a board listing, 0 otherwise (also when no
// default fits).
int LoadDefaultConEEPromXML(int nBoardNo);
// Connector identity and the first channel numbers; 100010 without a
// connector document or its BoardInfo.
int TypeInfoConnectorFromXML(int nBoardNo);
// The first channel number of each channel kind (1 where the connector
// document gives none); 100010 without a connector document.
int getChannelOffsetInfo(int nBoardNo);
